#include "client/PluginHost.h"
#include "desk/CameraRequests.h"
#include "desk/RequestTimeouts.h"
#include "protocol/CameraSettingsRecord.h"

#include <QSignalSpy>
#include <QTest>

class TestCameraRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void settingsHaveTheirTypes();
    void loginOfANewCamera();
    void loginThatIsKept();
    void questions();
    void answers();
    void noConnection();
    void checks();

private:
    class Link;
    QVariantMap sent(const QString& command) const;

    std::unique_ptr<Link> m_link;
    std::unique_ptr<RequestTimeouts> m_watch;
    std::unique_ptr<PluginHost> m_host;
    std::unique_ptr<CameraRequests> m_requests;
};

/** A link whose other end is the test. */
class TestCameraRequests::Link : public ServerLink
{
public:
    void open() override {}
    bool send(const QString& sentCommand, const QVariant& sentPayload, quint64 sentRequest) override
    {
        command = sentCommand;
        payload = sentPayload;
        request = sentRequest;
        return accepts;
    }

    bool accepts = true;
    QString command;
    QVariant payload;
    quint64 request = 0;
};

namespace {

/** What the form gives. */
QVariantMap form(const QString& user, const QString& password)
{
    return {{"camName", "Gate"}, {"camKind", "onvif"},   {"camAddress", "rtsp://10.0.0.1/live"},
            {"username", user},  {"password", password}, {"camSettings", QVariantMap{{"dscp", 12.0}}}};
}

} // namespace

void TestCameraRequests::init()
{
    m_link = std::make_unique<Link>();
    m_watch = std::make_unique<RequestTimeouts>(60000);
    m_host = std::make_unique<PluginHost>(*m_link);
    connect(m_host.get(), &PluginHost::replyArrived, m_watch.get(), &RequestTimeouts::replyArrived);
    m_requests = std::make_unique<CameraRequests>(*m_host, *m_watch);
    connect(m_host.get(), &PluginHost::replyArrived, m_requests.get(), &CameraRequests::replyArrived);
}

void TestCameraRequests::cleanup()
{
    m_requests.reset();
    m_host.reset();
}

QVariantMap TestCameraRequests::sent(const QString& command) const
{
    return m_link->command == command ? m_link->payload.toMap() : QVariantMap();
}

void TestCameraRequests::settingsHaveTheirTypes()
{
    QVERIFY(m_requests->add(form("anna", "secret")));
    const QVariantMap record = sent("AddCamera");
    QCOMPARE(record["camName"], QVariant("Gate"));
    QCOMPARE(record["camKind"], QVariant("onvif"));
    QCOMPARE(record["camAddress"], QVariant("rtsp://10.0.0.1/live"));
    CameraSettings settings;
    settings.dscp = 12;
    QCOMPARE(record["camSettings"], QVariant(CameraSettingsRecord::toMap(settings)));
    QCOMPARE(record["camSettings"].toMap()["dscp"].userType(), static_cast<int>(QMetaType::Int));
}

void TestCameraRequests::loginOfANewCamera()
{
    QVERIFY(m_requests->add(form("anna", "secret")));
    QCOMPARE(sent("AddCamera")["username"], QVariant("anna"));
    QCOMPARE(sent("AddCamera")["password"], QVariant("secret"));
    // One in the address is not overruled by fields that are empty.
    QVariantMap camera = form("", "");
    camera["camAddress"] = "rtsp://berta:more@10.0.0.1/live";
    QVERIFY(m_requests->add(camera));
    QVERIFY(!sent("AddCamera").isEmpty());
    QVERIFY(!sent("AddCamera").contains("username"));
    QVERIFY(!sent("AddCamera").contains("password"));
}

void TestCameraRequests::loginThatIsKept()
{
    QVERIFY(m_requests->update("7", form("anna", "")));
    QCOMPARE(sent("UpdateCamera")["camId"], QVariant("7"));
    QCOMPARE(sent("UpdateCamera")["username"], QVariant("anna"));
    QVERIFY(!sent("UpdateCamera").contains("password"));
    QVERIFY(m_requests->update("7", form("anna", "new")));
    QCOMPARE(sent("UpdateCamera")["password"], QVariant("new"));
    QVERIFY(m_requests->update("7", form("", "")));
    QCOMPARE(sent("UpdateCamera")["username"], QVariant(""));
    QCOMPARE(sent("UpdateCamera")["password"], QVariant("")); // without a user there is none
    QVariantMap camera = form("", "");
    camera["camAddress"] = "rtsp://berta:more@10.0.0.1/live";
    QVERIFY(m_requests->update("7", camera));
    QVERIFY(!sent("UpdateCamera").contains("username"));
    QVERIFY(!sent("UpdateCamera").contains("password"));
}

void TestCameraRequests::questions()
{
    QSignalSpy found(m_requests.get(), &CameraRequests::found);
    QSignalSpy known(m_requests.get(), &CameraRequests::known);
    QSignalSpy answered(m_requests.get(), &CameraRequests::answered);
    QVERIFY(m_requests->find());
    QCOMPARE(m_link->command, QString("FindCameras"));
    QVERIFY(!m_link->payload.isValid());
    Q_EMIT m_link->replied("FindCameras", QVariantList{QVariantMap{{"camName", "Gate"}}}, m_link->request,
                           "0", QString());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0][0].toList().size(), 1);
    QCOMPARE(answered.size(), 1);
    // One that is in no record: no id, and the login that was typed.
    QVERIFY(m_requests->ask("", form("anna", "secret")));
    QVariantMap question = sent("AskCamera");
    QVERIFY(!question.contains("camId") && !question.contains("camName"));
    QCOMPARE(question["camAddress"], QVariant("rtsp://10.0.0.1/live"));
    QCOMPARE(question["password"], QVariant("secret"));
    // One of the records, whose password is not typed again.
    QVERIFY(m_requests->ask("7", form("anna", "")));
    question = sent("AskCamera");
    QCOMPARE(question["camId"], QVariant("7"));
    QVERIFY(!question.contains("password"));
    Q_EMIT m_link->replied("AskCamera", QVariantMap{{"hears", "yes"}}, m_link->request, "0", QString());
    QCOMPARE(known.size(), 1);
    QCOMPARE(known[0][0].toStringList().first(), QString("Plays what is said: yes"));
    Q_EMIT m_link->replied("AskCamera", QVariantMap{{"hears", "yes"}}, m_link->request, "418", "no");
    QCOMPARE(known.size(), 1);
    QCOMPARE(answered.last(), (QVariantList{false, "418"}));
}

void TestCameraRequests::answers()
{
    QSignalSpy answered(m_requests.get(), &CameraRequests::answered);
    QVERIFY(m_requests->remove("7"));
    QCOMPARE(m_link->command, QString("DeleteCamera"));
    QCOMPARE(m_link->payload, QVariant("7"));
    QCOMPARE(m_watch->lastSent(), m_link->request);
    Q_EMIT m_link->replied("Anything", QVariant(), m_link->request, "201", "no such camera");
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered[0], (QVariantList{false, "201"}));
    QCOMPARE(m_watch->lastAnswered(), m_link->request);
    QCOMPARE(m_watch->errorText(), QString("no such camera"));
    QVERIFY(m_requests->add(form("", "")));
    Q_EMIT m_link->replied("AddCamera", QVariantMap(), m_link->request, "0", QString());
    QCOMPARE(answered.last(), (QVariantList{true, "0"}));
    m_host->sendOwn("GetCamera");
    Q_EMIT m_link->replied("GetCamera", QVariantList(), m_link->request, "0", QString());
    QCOMPARE(answered.size(), 2);
}

void TestCameraRequests::noConnection()
{
    QSignalSpy timedOut(m_watch.get(), &RequestTimeouts::timedOut);
    m_link->accepts = false;
    QVERIFY(!m_requests->add(form("", "")));
    QVERIFY(!m_watch->lastAccepted());
    m_link->accepts = true;
    QVERIFY(m_requests->add(form("", "")));
    m_watch->forget(); // the connection is lost
    QCOMPARE(timedOut.size(), 1);
    QCOMPARE(timedOut[0][0].toULongLong(), m_link->request);
}

void TestCameraRequests::checks()
{
    QCOMPARE(m_requests->defaultSettings(), CameraSettingsRecord::toMap(CameraSettings()));
    QVERIFY(m_requests->areValid({{"packetTime", 80.0}}));
    QVERIFY(!m_requests->areValid({{"packetTime", 81.0}}));
    QVERIFY(!m_requests->areValid({{"nothing", 1}}));
    QVERIFY(m_requests->isAddress("rtsps://camera.example.org/live"));
    QVERIFY(m_requests->isAddress("10.0.0.1"));
    QVERIFY(m_requests->isAddress("http://10.0.0.1"));
    QVERIFY(!m_requests->isAddress("ftp://10.0.0.1"));
    QVERIFY(!m_requests->isAddress(""));
}

QTEST_GUILESS_MAIN(TestCameraRequests)
#include "tst_camerarequests.moc"
