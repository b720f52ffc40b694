// Searches for cameras, and questions to them: who gets which answer, and how many are under way.

#include "server/cameras/CameraInquiries.h"
#include "tests/server/ServerHarness.h"

namespace {

/** Cameras that are found and answer when the test says so. */
class QuestionedCameras : public CameraBackend
{
public:
    struct Shared
    {
        QList<TakeFound> searches;
        QList<QPair<CameraRecord, TakeReport>> questions;
    };

    explicit QuestionedCameras(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void setRecords(const QList<CameraRecord>&) override {}
    QList<Camera> cameras() const override { return {}; }
    std::unique_ptr<DeviceTalk> openTalk(const QString&) override { return nullptr; }
    bool findCameras(TakeFound take) override
    {
        m_shared->searches.append(take);
        return true;
    }
    bool askCamera(const CameraRecord& camera, TakeReport take) override
    {
        m_shared->questions.append({camera, take});
        return true;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

struct Asked
{
    Asked()
    {
        ServerConfig config;
        config.devices.cameras.push_back(
            {"questioned", [shared = shared] { return std::make_unique<QuestionedCameras>(shared); }});
        harness = std::make_unique<ServerHarness>(config);
    }

    ServerReply answer(quint64 request) { return harness->waitForReply(request); }
    bool hasAnswer(quint64 request) const
    {
        return std::any_of(harness->replies.begin(), harness->replies.end(),
                           [&](const auto& each) { return each.request == request; });
    }
    /** Asks, and waits until the back end is asked or the answer is there. */
    quint64 ask(const QVariantMap& camera)
    {
        const int before = shared->questions.size();
        const quint64 request = harness->submit("AskCamera", camera);
        ServerHarness::waitFor([&] { return shared->questions.size() > before || hasAnswer(request); });
        return request;
    }
    CameraRecord asked() const { return shared->questions.last().first; }

    std::shared_ptr<QuestionedCameras::Shared> shared = std::make_shared<QuestionedCameras::Shared>();
    std::unique_ptr<ServerHarness> harness;
};

QVariantMap camera(const QString& address = QStringLiteral("10.0.0.9"))
{
    return {{"camKind", "questioned"}, {"camAddress", address}, {"username", "anna"}, {"password", "secret"}};
}

const QVariant known(const QVariantMap& answer, const char* key)
{
    return answer.value(QString::fromLatin1(key));
}

} // namespace

class TestCameraInquiries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finds();
    void joinsASearch();
    void findsNowhere();
    void asks();
    void asksACameraOfTheRecords();
    void theLoginStaysAtItsAddress_data();
    void theLoginStaysAtItsAddress();
    void refuses_data();
    void refuses();
    void requestsAreBounded();
    void allRequestsAreBounded();
    void goesWithRequestsOpen();
    void simulatedCamerasAnswer();
};

void TestCameraInquiries::finds()
{
    Asked asked;
    const quint64 request = asked.harness->submit("FindCameras");
    QCOMPARE(asked.shared->searches.size(), 1);
    FoundCameras found;
    found.cameras = {{"Gate", "X-1", "Yard", "http://10.0.0.9/onvif/device_service", ""},
                     {"", "", "", "", "names only addresses of other hosts"}};
    asked.shared->searches[0](found);
    const ServerReply reply = asked.answer(request);
    QCOMPARE(reply.returnCode, ReturnCode::success);
    QCOMPARE(reply.result,
             QVariant(QVariantList{QVariantMap{{"camName", "Gate"},
                                               {"hardware", "X-1"},
                                               {"location", "Yard"},
                                               {"camAddress", "http://10.0.0.9/onvif/device_service"},
                                               {"remark", ""}},
                                   QVariantMap{{"camName", ""},
                                               {"hardware", ""},
                                               {"location", ""},
                                               {"camAddress", ""},
                                               {"remark", "names only addresses of other hosts"}}}));
}

void TestCameraInquiries::joinsASearch()
{
    Asked asked;
    const quint64 first = asked.harness->submit("FindCameras");
    const quint64 second = asked.harness->submit("FindCameras");
    QCOMPARE(asked.shared->searches.size(), 1);
    asked.shared->searches[0](FoundCameras());
    QCOMPARE(asked.answer(first).result, QVariant(QVariantList()));
    QCOMPARE(asked.answer(second).result, QVariant(QVariantList()));
    const quint64 third = asked.harness->submit("FindCameras");
    QCOMPARE(asked.shared->searches.size(), 2); // it has ended: a new one
    FoundCameras none;
    none.error = "no network";
    asked.shared->searches[1](none);
    const ServerReply reply = asked.answer(third);
    QCOMPARE(reply.returnCode, ReturnCode::cameraOffline);
    QCOMPARE(reply.errorText, QString("no network"));
    QVERIFY(!reply.result.isValid());
}

void TestCameraInquiries::findsNowhere()
{
    ServerHarness simulated;
    ServerReply reply = simulated.ask("FindCameras");
    QCOMPARE(reply.returnCode, ReturnCode::badCameraKind);
    QVERIFY(!reply.errorText.isEmpty());
    ServerConfig config;
    config.devices.absentCameras.push_back({"onvif", "this server was built without it"});
    ServerHarness absent(config);
    reply = absent.ask("FindCameras");
    QCOMPARE(reply.returnCode, ReturnCode::badCameraKind);
    QCOMPARE(reply.errorText, QString("this server was built without it"));
    QVariantMap unbuilt = camera();
    unbuilt["camKind"] = "onvif";
    reply = absent.ask("AskCamera", unbuilt);
    QCOMPARE(reply.returnCode, ReturnCode::badCameraKind);
    QCOMPARE(reply.errorText, QString("this server was built without it"));
}

void TestCameraInquiries::asks()
{
    Asked asked;
    QVariantMap payload = camera("http://otto:geheim@10.0.0.9:8080/service");
    payload.remove("username");
    payload.remove("password");
    payload["camSettings"] = QVariantMap{{"anyCertificate", true}};
    const quint64 request = asked.ask(payload);
    QCOMPARE(asked.shared->questions.size(), 1);
    QCOMPARE(asked.asked().address, QString("http://10.0.0.9:8080/service"));
    QCOMPARE(asked.asked().username, QString("otto"));
    QCOMPARE(asked.asked().password, QString("geheim"));
    QCOMPARE(asked.asked().settings.anyCertificate, true);
    CameraReport report;
    report.manufacturer = "Maker";
    report.model = "X-1";
    report.firmware = "1.2";
    report.speaks = CameraAbility::Yes;
    report.hears = CameraAbility::No;
    report.hearsReason = "the camera has no loudspeaker";
    report.voiceCodecs = QStringList{"PCMU/8000"};
    report.streams = {{"Main", "rtsp://10.0.0.9/main", CameraAbility::Yes, CameraAbility::Unknown}};
    report.remarks = QStringList{"old"};
    report.error = "half of it";
    asked.shared->questions[0].second(report);
    const ServerReply reply = asked.answer(request);
    QCOMPARE(reply.returnCode, ReturnCode::success);
    QCOMPARE(reply.result,
             QVariant(QVariantMap{{"camId", ""},
                                  {"camAddress", "http://10.0.0.9:8080/service"},
                                  {"manufacturer", "Maker"},
                                  {"model", "X-1"},
                                  {"firmware", "1.2"},
                                  {"speaks", "yes"},
                                  {"hears", "no"},
                                  {"speaksReason", ""},
                                  {"hearsReason", "the camera has no loudspeaker"},
                                  {"voiceCodecs", QVariantList{"PCMU/8000"}},
                                  {"talkCodecs", QVariantList()},
                                  {"streams", QVariantList{QVariantMap{{"camName", "Main"},
                                                                       {"camAddress", "rtsp://10.0.0.9/main"},
                                                                       {"speaks", "yes"},
                                                                       {"hears", "unknown"}}}},
                                  {"remarks", QVariantList{"old"}},
                                  {"error", "half of it"}}));
    QCOMPARE(known(reply.result.toMap(), "voiceCodecs").userType(), int{QMetaType::QVariantList});
}

void TestCameraInquiries::asksACameraOfTheRecords()
{
    Asked asked;
    QVariantMap record = camera();
    record["camName"] = "Gate";
    record["camSettings"] = QVariantMap{{"packetTime", 40}};
    QCOMPARE(asked.harness->ask("AddCamera", record).returnCode, ReturnCode::success);
    const quint64 request = asked.ask({{"camId", "1"}});
    QCOMPARE(asked.asked().address, QString("10.0.0.9"));
    QCOMPARE(asked.asked().username, QString("anna"));
    QCOMPARE(asked.asked().password, QString("secret"));
    QCOMPARE(asked.asked().settings.packetTime, 40);
    asked.shared->questions[0].second(CameraReport());
    QCOMPARE(known(asked.answer(request).result.toMap(), "camId"), QVariant("1"));
    QCOMPARE(known(asked.answer(request).result.toMap(), "speaks"), QVariant("unknown"));
}

void TestCameraInquiries::theLoginStaysAtItsAddress_data()
{
    QTest::addColumn<QVariantMap>("more");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    const auto row = [](const char* name, const QVariantMap& more, const char* user, const char* password) {
        QTest::newRow(name) << more << user << password;
    };
    row("the same address", {{"camAddress", "10.0.0.9"}}, "anna", "secret");
    row("another", {{"camAddress", "10.0.0.8"}}, "", "");
    row("another port", {{"camAddress", "10.0.0.9:81"}}, "", "");
    row("another and the same user", {{"camAddress", "10.0.0.8"}, {"username", "anna"}}, "anna", "");
    row("another and its own login", {{"camAddress", "http://otto:x@10.0.0.8/"}}, "otto", "x");
    row("another user", {{"username", "otto"}}, "otto", "secret");
    row("another login", {{"username", "otto"}, {"password", "p"}}, "otto", "p");
    row("another kind", {{"camKind", "other"}}, "", "");
    row("a login in another address", {{"camAddress", "http://anna:q@10.0.0.9/x"}}, "anna", "q");
}

void TestCameraInquiries::theLoginStaysAtItsAddress()
{
    QFETCH(QVariantMap, more);
    QFETCH(QString, username);
    QFETCH(QString, password);
    ServerConfig config;
    const auto shared = std::make_shared<QuestionedCameras::Shared>();
    for (const char* kind : {"questioned", "other"}) {
        config.devices.cameras.push_back(
            {kind, [shared] { return std::make_unique<QuestionedCameras>(shared); }});
    }
    ServerHarness harness(config);
    QVariantMap record = camera();
    record["camName"] = "Gate";
    harness.ask("AddCamera", record);
    QVariantMap payload = more;
    payload["camId"] = "1";
    harness.submit("AskCamera", payload);
    QVERIFY(ServerHarness::waitFor([&] { return shared->questions.size() == 1; }));
    QCOMPARE(shared->questions[0].first.username, username);
    QCOMPARE(shared->questions[0].first.password, password);
}

void TestCameraInquiries::refuses_data()
{
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<QString>("code");
    const auto with = [](const char* key, const QVariant& value) {
        QVariantMap map = camera();
        map[key] = value;
        return QVariant(map);
    };
    QTest::newRow("nothing") << QVariant() << ReturnCode::malformedRequest;
    QTest::newRow("empty") << QVariant(QVariantMap()) << ReturnCode::badAddress;
    QTest::newRow("no such camera") << with("camId", "7") << ReturnCode::noSuchCamera;
    QTest::newRow("no kind") << with("camKind", "") << ReturnCode::badCameraKind;
    QTest::newRow("no address") << with("camAddress", "") << ReturnCode::badAddress;
    QTest::newRow("a file") << with("camAddress", "file:///etc/passwd") << ReturnCode::badAddress;
    QTest::newRow("a long user") << with("username", QString(257, 'x')) << ReturnCode::badCredentials;
    QTest::newRow("a setting") << with("camSettings", QVariantMap{{"colour", 1}})
                               << ReturnCode::badCameraSettings;
    QTest::newRow("settings of another type") << with("camSettings", 1) << ReturnCode::malformedRequest;
    QTest::newRow("a name") << with("camName", "Gate") << ReturnCode::malformedRequest;
}

void TestCameraInquiries::refuses()
{
    QFETCH(QVariant, payload);
    QFETCH(QString, code);
    Asked asked;
    const ServerReply reply = asked.harness->ask("AskCamera", payload);
    QCOMPARE(reply.returnCode, code);
    QVERIFY(!reply.errorText.isEmpty());
    QVERIFY(!reply.result.isValid());
    QVERIFY(asked.shared->questions.isEmpty());
}

void TestCameraInquiries::requestsAreBounded()
{
    Asked asked;
    std::vector<quint64> requests;
    for (int i = 0; i < CameraInquiries::maxOfSession; ++i) {
        requests.push_back(i % 2 == 0 ? asked.ask(camera()) : asked.harness->submit("FindCameras"));
    }
    QCOMPARE(asked.answer(asked.ask(camera())).returnCode, ReturnCode::tooManyRequests);
    QCOMPARE(asked.harness->ask("FindCameras").returnCode, ReturnCode::tooManyRequests);
    asked.shared->questions[0].second(CameraReport());
    QCOMPARE(asked.answer(requests[0]).returnCode, ReturnCode::success);
    const quint64 next = asked.ask(camera());
    asked.shared->questions.last().second(CameraReport());
    QCOMPARE(asked.answer(next).returnCode, ReturnCode::success);
}

void TestCameraInquiries::allRequestsAreBounded()
{
    Asked asked;
    const int sessions = CameraInquiries::maxAsked / CameraInquiries::maxOfSession;
    for (int i = 0; i < sessions; ++i) {
        ServerSession gone(*asked.harness->server); // its questions are under way when it has gone
        for (int n = 0; n < CameraInquiries::maxOfSession; ++n) {
            gone.submit("AskCamera", camera(), static_cast<quint64>(n) + 1);
        }
        QVERIFY(ServerHarness::waitFor(
            [&] { return asked.shared->questions.size() == (i + 1) * CameraInquiries::maxOfSession; }));
    }
    QCOMPARE(asked.shared->questions.size(), int{CameraInquiries::maxAsked});
    const quint64 first = asked.ask(camera()); // a client that has none gets one
    QVERIFY(!asked.hasAnswer(first));
    QCOMPARE(asked.answer(asked.ask(camera())).returnCode, ReturnCode::tooManyRequests);
    for (int i = CameraInquiries::maxAsked + 1; i < CameraInquiries::maxAskedInAll; ++i) {
        ServerSession gone(*asked.harness->server);
        gone.submit("AskCamera", camera(), 1);
        QVERIFY(ServerHarness::waitFor([&] { return asked.shared->questions.size() == i + 1; }));
    }
    asked.shared->questions[CameraInquiries::maxAsked].second(CameraReport());
    QCOMPARE(asked.answer(first).returnCode, ReturnCode::success);
    QVERIFY(!asked.hasAnswer(asked.ask(camera())));
    ServerSession late(*asked.harness->server);
    QList<ServerReply> replies;
    connect(&late, &ServerSession::replied, this,
            [&replies](const QString&, quint64, const ServerReply& reply) { replies.append(reply); });
    late.submit("AskCamera", camera(), 1);
    QVERIFY(ServerHarness::waitFor([&] { return replies.size() == 1; }));
    QCOMPARE(replies[0].returnCode, ReturnCode::tooManyRequests);
}

void TestCameraInquiries::goesWithRequestsOpen()
{
    Asked asked;
    asked.ask(camera());
    asked.harness->submit("FindCameras");
    asked.harness.reset();
    asked.shared->questions[0].second(CameraReport()); // too late, and no harm
    asked.shared->searches[0](FoundCameras());
}

void TestCameraInquiries::simulatedCamerasAnswer()
{
    ServerHarness harness;
    const ServerReply reply =
        harness.ask("AskCamera", QVariantMap{{"camKind", "simulated"}, {"camAddress", "10.0.0.9"}});
    QCOMPARE(reply.returnCode, ReturnCode::success);
    QCOMPARE(known(reply.result.toMap(), "hears"), QVariant("yes"));
    QCOMPARE(known(reply.result.toMap(), "error"), QVariant(""));
}

QTEST_GUILESS_MAIN(TestCameraInquiries)
#include "tst_camerainquiries.moc"
