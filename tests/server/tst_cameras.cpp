// Cameras as records of the server.

#include "protocol/CameraSettingsRecord.h"
#include "protocol/Words.h"
#include "tests/server/AwkwardBackend.h"
#include "tests/server/ServerHarness.h"
#include "tests/server/SqlFile.h"

class TestCameras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void areAddedChangedAndDeleted();
    void everyClientHearsOfIt();
    void refusals_data();
    void refusals();
    void areTalkedTo();
    void latestRecordingsAreKnown();
    void surviveARestart();
    void ofAnUnknownKindAreKept();
    void ofAKindThatIsNotBuiltIn();
    void loginsAreSealedAndNeverSentBack();
    void loginsInAddresses();
    void settings_data();
    void settings();
    void whatAChangeLacksStays();
    void passwordsStayWithTheirHost_data();
    void passwordsStayWithTheirHost();
    void addressesAreNotRepeated();
    void openTalkOutlivesItsRecord();
    void backEndsReportChanges();
    void changeThatCannotBeReadIsRefused();
    void changeThatCannotBeCommittedIsRefused();
    void olderDatabaseGetsThem();
    void foreignTableIsLeftAlone();
};

namespace {

/** Records in a folder, which outlive a server. */
struct KeptData
{
    KeptData() { config.dataDirectory = folder.filePath("data"); }

    QTemporaryDir folder;
    ServerConfig config;
    QString file() const { return config.dataDirectory + "/records.sqlite"; }
};

QVariantMap camera(const QString& name, const QString& kind = "simulated",
                   const QString& address = "10.0.0.9")
{
    return {{"camName", name}, {"camKind", kind}, {"camAddress", address}};
}

QVariantMap withId(QVariantMap record, const QString& id)
{
    record["camId"] = id;
    return record;
}

/** As the server answers it. */
QVariantMap answered(const QVariantMap& record, const QString& id)
{
    QVariantMap entry = withId(record, id);
    entry.remove("password");
    entry["username"] = record.value("username", QString());
    entry["camSettings"] = CameraSettingsRecord::toMap(CameraSettings());
    return entry;
}

QVariantMap listed(const QVariantMap& record, const QString& id, bool online = true)
{
    QVariantMap entry = answered(record, id);
    entry["online"] = online;
    return entry;
}

int changes(ServerHarness& harness)
{
    QCoreApplication::processEvents();
    return static_cast<int>(
        std::count_if(harness.events.begin(), harness.events.end(), [](const auto& event) {
            return event.name == Words::CamerasChanged && event.payload.isEmpty();
        }));
}

/** Adds a camera to a server without any, and gives the answer to the request of a talk to it. */
ServerReply talkToTheFirst(ServerHarness& harness)
{
    harness.ask("AddCamera", camera("Gate"));
    return harness.ask("StartTalk", QVariantMap{{"camId", "1"}});
}

} // namespace

void TestCameras::areAddedChangedAndDeleted()
{
    ServerHarness harness;
    QCOMPARE(changes(harness), 0);
    const ServerReply added = harness.ask("AddCamera", camera("Gate"));
    QCOMPARE(added.returnCode, ReturnCode::success);
    QCOMPARE(added.result, QVariant(answered(camera("Gate"), "1")));
    QCOMPARE(changes(harness), 1);
    QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList{listed(camera("Gate"), "1")}));
    const QVariantMap changed = withId(camera("Dock", "simulated", "dock.example"), "1");
    QCOMPARE(harness.ask("UpdateCamera", changed).result, QVariant(answered(changed, "1")));
    QCOMPARE(changes(harness), 2);
    QCOMPARE(harness.ask("UpdateCamera", changed).returnCode, ReturnCode::success);
    QCOMPARE(changes(harness), 2); // it is as it was
    QCOMPARE(harness.ask("GetCamera").result,
             QVariant(QVariantList{listed(camera("Dock", "simulated", "dock.example"), "1")}));
    QCOMPARE(harness.ask("DeleteCamera", "1").result, QVariant("1"));
    QCOMPARE(changes(harness), 3);
    QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList()));
    QCOMPARE(harness.ask("AddCamera", camera("Gate")).result.toMap()["camId"], QVariant("2")); // no id twice
}

void TestCameras::everyClientHearsOfIt()
{
    ServerHarness harness;
    ServerSession other(*harness.server);
    QSignalSpy events(&other, &ServerSession::eventRaised);
    harness.ask("AddCamera", camera("Gate"));
    QVERIFY(ServerHarness::waitFor([&] { return events.size() == 1; }));
    QCOMPARE(events[0][0].toString(), Words::CamerasChanged);
}

void TestCameras::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<QString>("code");
    const auto row = [](const char* name, const char* command, const QVariant& payload, const QString& code) {
        QTest::newRow(name) << QString(command) << payload << code;
    };
    row("nothing", "AddCamera", QVariant(), ReturnCode::malformedRequest);
    row("no name", "AddCamera", camera(""), ReturnCode::badName);
    row("a name twice", "AddCamera", camera("Gate"), ReturnCode::nameTaken);
    row("no address", "AddCamera", camera("Dock", "simulated", ""), ReturnCode::badAddress);
    row("an unknown kind", "AddCamera", camera("Dock", "carrier pigeon"), ReturnCode::badCameraKind);
    row("no kind", "AddCamera", camera("Dock", ""), ReturnCode::badCameraKind);
    row("an unknown id", "UpdateCamera", withId(camera("Dock"), "7"), ReturnCode::noSuchCamera);
    row("not an id", "UpdateCamera", withId(camera("Dock"), "camera-1"), ReturnCode::noSuchCamera);
    row("another form of an id", "UpdateCamera", withId(camera("Dock"), "01"), ReturnCode::noSuchCamera);
    row("an id with a sign", "UpdateCamera", withId(camera("Dock"), "+1"), ReturnCode::noSuchCamera);
    row("deleting another form of an id", "DeleteCamera", "01", ReturnCode::noSuchCamera);
    row("a bad change", "UpdateCamera", withId(camera(""), "1"), ReturnCode::badName);
    row("deleting an unknown id", "DeleteCamera", "7", ReturnCode::noSuchCamera);
    row("deleting one that is no record", "DeleteCamera", "camera-1", ReturnCode::noSuchCamera);
    const auto withLogin = [](const char* key, const QString& text) {
        QVariantMap record = camera("Dock");
        record[key] = text;
        return record;
    };
    row("a user of two lines", "AddCamera", withLogin("username", "u\nv"), ReturnCode::badCredentials);
    row("a password of two lines", "AddCamera", withLogin("password", "p\r\nq"), ReturnCode::badCredentials);
    row("a user of two lines in the address", "AddCamera",
        camera("Dock", "simulated", "rtsp://u%0Av:p@10.0.0.9/x"), ReturnCode::badCredentials);
    for (const char* hidden : {"\u202e", "\u2066", "\u200b", "\u2028"}) {
        row(hidden, "AddCamera",
            camera("Dock", "simulated", QStringLiteral("rtsp://10.0.0.9/%1txt").arg(hidden)),
            ReturnCode::badAddress);
    }
    row("deleting nothing", "DeleteCamera", QVariant(), ReturnCode::malformedRequest);
}

void TestCameras::refusals()
{
    QFETCH(QString, command);
    QFETCH(QVariant, payload);
    QFETCH(QString, code);
    SimulatedConfig simulated;
    simulated.cameras = defaultCameras();
    ServerHarness harness(ServerConfig(), simulated);
    harness.ask("AddCamera", camera("Gate"));
    const QVariant before = harness.ask("GetCamera").result;
    const int reported = changes(harness);
    const ServerReply reply = harness.ask(command, payload);
    QCOMPARE(reply.returnCode, code);
    QVERIFY(!reply.errorText.isEmpty());
    if (command == "UpdateCamera") {
        QCOMPARE(reply.result, QVariant(QVariantMap{{"camId", payload.toMap()["camId"]}}));
    }
    QCOMPARE(harness.ask("GetCamera").result, before);
    QCOMPARE(changes(harness), reported);
}

void TestCameras::areTalkedTo()
{
    ServerHarness harness;
    const ServerReply reply = talkToTheFirst(harness);
    QCOMPARE(reply.returnCode, ReturnCode::success);
    QCOMPARE(reply.result.toMap()["camId"], QVariant("1"));
    QCOMPARE(harness.simulated.recordings->talks.size(), 1);
}

void TestCameras::latestRecordingsAreKnown()
{
    ServerHarness harness;
    QStringList& talks = harness.simulated.recordings->talks;
    for (int i = 0; i < 1000; ++i) {
        talks.append(QString::number(i));
    }
    talkToTheFirst(harness);
    QCOMPARE(talks.size(), 1000);
    QCOMPARE(talks.front(), QString("1"));
    QVERIFY2(QFile::exists(talks.back()), qPrintable(talks.back()));
}

void TestCameras::surviveARestart()
{
    const KeptData data;
    {
        ServerHarness harness(data.config);
        harness.ask("AddCamera", camera("Gate"));
    }
    ServerHarness harness(data.config);
    QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList{listed(camera("Gate"), "1")}));
    QCOMPARE(changes(harness), 0);
}

void TestCameras::ofAnUnknownKindAreKept()
{
    const KeptData data;
    {
        ServerHarness harness(data.config);
        harness.ask("AddCamera", camera("Gate"));
    }
    {
        SimulatedConfig none;
        none.hasCameras = false;
        none.cameras = defaultCameras();
        ServerHarness harness(data.config, none);
        QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList{listed(camera("Gate"), "1", false)}));
        QCOMPARE(harness.ask("StartTalk", QVariantMap{{"camId", "1"}}).returnCode, ReturnCode::cameraOffline);
        QCOMPARE(harness.ask("StartTalk", QVariantMap{{"camId", "camera-1"}}).returnCode,
                 ReturnCode::noSuchCamera);
        QCOMPARE(harness.ask("AddCamera", camera("Dock")).returnCode, ReturnCode::badCameraKind);
        // It may get another name, but no other kind that is not there.
        const QVariantMap renamed = withId(camera("Yard"), "1");
        QCOMPARE(harness.ask("UpdateCamera", renamed).result, QVariant(answered(renamed, "1")));
        QCOMPARE(harness.ask("UpdateCamera", withId(camera("Yard", "pigeon"), "1")).returnCode,
                 ReturnCode::badCameraKind);
    }
    ServerHarness harness(data.config);
    QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList{listed(camera("Yard"), "1")}));
}

void TestCameras::ofAKindThatIsNotBuiltIn()
{
    ServerConfig config;
    config.devices.absentCameras = {{"onvif", "built without it"}};
    ServerHarness harness(config);
    const ServerReply reply = harness.ask("AddCamera", camera("Gate", "onvif"));
    QCOMPARE(reply.returnCode, ReturnCode::badCameraKind);
    QCOMPARE(reply.errorText, QString("built without it"));
    QCOMPARE(harness.ask("AddCamera", camera("Gate", "pigeon")).errorText,
             QString("this server has no cameras of the kind \"pigeon\""));
}

void TestCameras::loginsAreSealedAndNeverSentBack()
{
    const QTemporaryDir folder;
    const auto devices = std::make_shared<AwkwardDevices>();
    ServerConfig config;
    config.devices = devices->kinds();
    config.dataDirectory = folder.filePath("data");
    QVariantMap record = camera("Gate", "awkward");
    record["username"] = "anna";
    record["password"] = "open sesame";
    {
        ServerHarness harness(config);
        QCOMPARE(harness.ask("AddCamera", record).result, QVariant(answered(record, "1")));
        QCOMPARE(devices->records.size(), 1);
        QCOMPARE(devices->records[0].password, QString("open sesame"));
    }
    QFile file(config.dataDirectory + "/records.sqlite");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("open sesame"));
    {
        ServerHarness harness(config);
        QCOMPARE(devices->records[0].username, QString("anna"));
        QCOMPARE(devices->records[0].password, QString("open sesame"));
    }
    QVERIFY(QFile::remove(config.dataDirectory + "/secret.key"));
    const ServerHarness harness(config);
    QVERIFY(!harness.server->isOpen()); // no new key, with which the password could not be read
}

void TestCameras::loginsInAddresses()
{
    ServerHarness harness;
    const QString secret = "s%40cret";
    QVariantMap record = camera("Gate", "simulated", "rtsp://anna:" + secret + "@10.0.0.9:8554/stream?x=1");
    const QVariantMap result = harness.ask("AddCamera", record).result.toMap();
    QCOMPARE(result["camAddress"], QVariant("rtsp://10.0.0.9:8554/stream?x=1"));
    QCOMPARE(result["username"], QVariant("anna"));
    for (const char* address :
         {"ftp://10.0.0.9/", "anna:s%40cret@10.0.0.9:80", "10.0.0.9:0", "10.0.0.9:", "10.0.0.9:80/x",
          "10.0.0.9:80?x", "http:///x", "http://10.0.0.9:0/", "rtsp://", "rtsp:///talk",
          "rtsp://anna:s%40cret@", "rtsp://10.0.0.9:0/", "rtsp://a b/", "rtsp://10.0.0.9:99999/",
          "rtsp://10.0.0.9/#part", "file:///etc/passwd", "://", "rtsp://anna:s%40cret@/x"}) {
        const ServerReply reply = harness.ask("AddCamera", camera("Dock", "simulated", address));
        QVERIFY2(reply.returnCode == ReturnCode::badAddress, address);
        QVERIFY(!reply.errorText.contains("cret"));
    }
    QCOMPARE(harness.ask("AddCamera", camera("Dock", "simulated", "rtsp://10.0.0.9/" + QString(2000, 'x')))
                 .returnCode,
             ReturnCode::badAddress);
}

void TestCameras::settings_data()
{
    QTest::addColumn<QVariantMap>("given");
    QTest::addColumn<bool>("valid");
    const auto row = [](const char* name, const QString& key, const QVariant& value, bool valid) {
        QTest::newRow(name) << QVariantMap{{key, value}} << valid;
    };
    row("UDP", "transport", "udp", true);
    row("a transport that is none", "transport", "carrier pigeon", false);
    row("a transport of another type", "transport", 1, false);
    row("40 ms", "packetTime", 40, true);
    row("80 ms, as JSON has it", "packetTime", 80.0, true);
    row("30 ms", "packetTime", 30, false);
    row("a time as text", "packetTime", "40", false);
    row("part of a millisecond", "packetTime", 20.5, false);
    row("a codec", "talkCodec", "G726-32", true);
    row("a codec that is a command", "talkCodec", "PCMU ! filesink", false);
    row("a delay", "readinessDelay", 10 * 1000, true);
    row("a delay that is too long", "readinessDelay", 10 * 1000 + 1, false);
    row("a negative delay", "readinessDelay", -1, false);
    row("the highest DSCP", "dscp", 63, true);
    row("a DSCP beyond", "dscp", 64, false);
    row("a short time", "openTimeout", 999, false);
    row("a long time", "openTimeout", 25 * 1000, true);
    row("a longer time", "openTimeout", 25 * 1000 + 1, false);
    row("an even pace", "evenPace", true, true);
    row("a flag as number", "evenPace", 1, false);
    row("half duplex", "halfDuplex", true, true);
    row("Nagle's delay", "noDelay", false, true);
    row("any certificate", "anyCertificate", true, true);
    row("several talks", "severalTalks", true, true);
    row("several talks as a number", "severalTalks", 2, false);
    row("an unknown setting", "colour", "red", false);
}

void TestCameras::settings()
{
    QFETCH(QVariantMap, given);
    QFETCH(bool, valid);
    ServerHarness harness;
    QVariantMap record = camera("Gate");
    record["camSettings"] = given;
    const ServerReply reply = harness.ask("AddCamera", record);
    QCOMPARE(reply.returnCode, valid ? ReturnCode::success : ReturnCode::badCameraSettings);
    const QVariantList listedNow = harness.ask("GetCamera").result.toList();
    if (!valid) {
        QVERIFY(reply.errorText.contains(given.firstKey()));
        QVERIFY(listedNow.isEmpty());
        return;
    }
    QVariantMap expected = CameraSettingsRecord::toMap(CameraSettings());
    const QVariant before = expected[given.firstKey()];
    expected[given.firstKey()] =
        given.first().userType() == QMetaType::Double ? QVariant(given.first().toInt()) : given.first();
    QVERIFY(before != given.first());
    QCOMPARE(reply.result.toMap()["camSettings"].toMap(), expected);
    QCOMPARE(listedNow[0].toMap()["camSettings"].toMap(), expected); // as it was stored
    QCOMPARE(expected[given.firstKey()].userType(),
             listedNow[0].toMap()["camSettings"].toMap()[given.firstKey()].userType());
}

void TestCameras::whatAChangeLacksStays()
{
    const auto devices = std::make_shared<AwkwardDevices>();
    ServerConfig config;
    config.devices = devices->kinds();
    ServerHarness harness(config);
    QVariantMap record = camera("Gate", "awkward");
    record["username"] = "anna";
    record["password"] = "secret";
    record["camSettings"] = QVariantMap{{"dscp", 10}, {"packetTime", 40}};
    harness.ask("AddCamera", record);
    QCOMPARE(harness.ask("UpdateCamera", withId(camera("Dock", "awkward"), "1")).returnCode,
             ReturnCode::success);
    QCOMPARE(devices->records[0].name, QString("Dock"));
    QCOMPARE(devices->records[0].username, QString("anna"));
    QCOMPARE(devices->records[0].password, QString("secret"));
    QCOMPARE(devices->records[0].settings.dscp, 10);
    harness.ask("UpdateCamera", QVariantMap{{"camId", "1"}, {"username", "berta"}, {"camName", QVariant()}});
    QCOMPARE(devices->records[0].name, QString("Dock"));
    QCOMPARE(devices->records[0].kind, QString("awkward"));
    QCOMPARE(devices->records[0].address, QString("10.0.0.9"));
    QCOMPARE(devices->records[0].username, QString("berta"));
    QVariantMap change = withId(camera("Dock", "awkward"), "1");
    change["password"] = "";
    change["camSettings"] = QVariantMap{{"dscp", 0}};
    harness.ask("UpdateCamera", change);
    QCOMPARE(devices->records[0].password, QString());
    QCOMPARE(devices->records[0].settings.dscp, 0);
    QCOMPARE(devices->records[0].settings.packetTime, 40);
}

void TestCameras::passwordsStayWithTheirHost_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QString>("password");
    const auto row = [](const char* name, const char* before, const QVariantMap& change,
                        const QString& password) { QTest::newRow(name) << before << change << password; };
    const auto address = [](const char* text) { return QVariantMap{{"camAddress", text}}; };
    row("the same", "10.0.0.9", address("10.0.0.9"), "secret");
    row("no address", "10.0.0.9", {{"camName", "Yard"}}, "secret");
    row("another address", "10.0.0.9", address("10.0.0.90"), "");
    row("a name", "10.0.0.9", address("gate.example"), "");
    row("from a name", "gate.example", address("10.0.0.9"), "");
    row("another name", "gate.example", address("gate.example.org"), "");
    row("the name in capitals", "gate.example", address("Gate.Example"), "secret");
    row("another form of an address", "fe80::1", address("FE80:0::1"), "secret");
    row("a stream of the host", "10.0.0.9", address("rtsp://10.0.0.9:8554/talk"), "secret");
    row("a port of the host", "10.0.0.9", address("10.0.0.9:8080"), "secret");
    row("a port of another host", "10.0.0.9:8080", address("10.0.0.8:8080"), "");
    row("another stream", "rtsp://gate.example/1", address("rtsps://gate.example:322/2"), "secret");
    row("a stream of another host", "rtsp://10.0.0.9/1", address("rtsp://10.0.0.8/1"), "");
    row("a host behind a user", "rtsp://10.0.0.9/1", address("rtsp://10.0.0.9@10.0.0.8/1"), "");
    row("with a login", "rtsp://10.0.0.9/1", address("rtsp://berta:new@10.0.0.8/1"), "new");
    row("the user in the address", "rtsp://10.0.0.9/1", address("rtsp://anna@10.0.0.9/1"), "secret");
    row("the user, another stream", "rtsp://10.0.0.9/1", address("rtsp://anna@10.0.0.9:8554/2"), "secret");
    row("the user at another host", "rtsp://10.0.0.9/1", address("rtsp://anna@10.0.0.8/1"), "");
    row("another user in the address", "rtsp://10.0.0.9/1", address("rtsp://berta@10.0.0.9/1"), "");
    row("no password in the address", "rtsp://10.0.0.9/1", address("rtsp://anna:@10.0.0.9/1"), "");
    row("another password in the address", "rtsp://10.0.0.9/1", address("rtsp://anna:new@10.0.0.9/1"), "new");
    row("a user beside the address", "rtsp://10.0.0.9/1", {{"username", "berta"}}, "secret");
    row("a user in the address and a password", "10.0.0.9",
        {{"camAddress", "rtsp://berta@10.0.0.9/1"}, {"password", "new"}}, "new");
    row("with a password", "10.0.0.9", {{"camAddress", "10.0.0.8"}, {"password", "new"}}, "new");
    row("an undefined password", "10.0.0.9", {{"camAddress", "10.0.0.8"}, {"password", QVariant()}}, "");
    row("with the same password", "10.0.0.9", {{"camAddress", "10.0.0.8"}, {"password", "secret"}}, "secret");
}

void TestCameras::passwordsStayWithTheirHost()
{
    QFETCH(QString, before);
    QFETCH(QVariantMap, change);
    QFETCH(QString, password);
    const auto devices = std::make_shared<AwkwardDevices>();
    ServerConfig config;
    config.devices = devices->kinds();
    ServerHarness harness(config);
    QVariantMap record = camera("Gate", "awkward", before);
    record["username"] = "anna";
    record["password"] = "secret";
    harness.ask("AddCamera", record);
    const ServerReply reply = harness.ask("UpdateCamera", withId(change, "1"));
    QVERIFY2(reply.returnCode == ReturnCode::success, qPrintable(reply.errorText));
    QCOMPARE(devices->records[0].password, password);
}

void TestCameras::addressesAreNotRepeated()
{
    ServerHarness harness;
    harness.ask("AddCamera", camera("Gate"));
    for (const char* address : {"anna:s3cret@10.0.0.9", "anna:s3cret%4010.0.0.9", "rtsp:anna:s3cret@10.0.0.9",
                                "s3cret and more", "ftp://anna:s3cret@10.0.0.9/"}) {
        QVariantMap device = ServerHarness::device("Hall", address);
        for (const ServerReply& reply :
             {harness.ask("AddCamera", camera("Dock", "simulated", address)),
              harness.ask("UpdateCamera", withId(camera("Gate", "simulated", address), "1")),
              harness.ask("AddIPAudio", device)}) {
            QCOMPARE(reply.returnCode, ReturnCode::badAddress);
            QVERIFY2(reply.errorText.contains("address") && !reply.errorText.contains("s3cret"),
                     qPrintable(reply.errorText));
        }
    }
}

void TestCameras::openTalkOutlivesItsRecord()
{
    ServerHarness harness;
    const QVariant token = talkToTheFirst(harness).result.toMap()["talkToken"];
    harness.ask("DeleteCamera", "1");
    QCOMPARE(harness.ask("StopTalk", QVariantMap{{"talkToken", token}}).returnCode, ReturnCode::success);
}

void TestCameras::backEndsReportChanges()
{
    const auto devices = std::make_shared<AwkwardDevices>();
    devices->cameras = {{"gate", "Gate"}};
    ServerConfig config;
    config.devices = devices->kinds();
    ServerHarness harness(config);
    devices->cameras.front().online = false;
    for (int i = 0; i < 100; ++i) {
        devices->change(); // on another thread
    }
    QVERIFY(ServerHarness::waitFor([&] { return changes(harness) > 0; }));
    QCOMPARE(changes(harness), 1); // one event for all that changed at a time
    QCOMPARE(harness.ask("GetCamera").result.toList()[0].toMap()["online"], QVariant(false));
}

// The back ends would go on with what was before.
void TestCameras::changeThatCannotBeReadIsRefused()
{
    const KeptData data;
    ServerHarness harness(data.config);
    harness.ask("AddCamera", camera("Gate"));
    const int reported = changes(harness);
    // A table in which one name can be stored, but not read.
    runSql(data.file(),
           {"ALTER TABLE cameras RENAME TO kept",
            "CREATE VIEW cameras AS SELECT id, name, kind, CASE name WHEN 'Dock' THEN "
            "abs(-9223372036854775808) ELSE address END AS address, username, password, settings FROM kept",
            "CREATE TRIGGER adds INSTEAD OF INSERT ON cameras BEGIN INSERT INTO kept (name, kind, address, "
            "username, password, settings) VALUES (new.name, new.kind, new.address, new.username, "
            "new.password, new.settings); END"});
    QCOMPARE(harness.ask("AddCamera", camera("Dock")).returnCode, ReturnCode::storageFailed);
    QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList{listed(camera("Gate"), "1")}));
    QCOMPARE(changes(harness), reported);
    runSql(data.file(), {"DROP VIEW cameras", "ALTER TABLE kept RENAME TO cameras"});
    QCOMPARE(harness.ask("AddCamera", camera("Hall")).result, QVariant(answered(camera("Hall"), "2")));
    QCOMPARE(harness.ask("GetCamera").result,
             QVariant(QVariantList{listed(camera("Gate"), "1"), listed(camera("Hall"), "2")}));
}

// The camera keeps the kind that it has, which only one of this kind may have.
void TestCameras::changeThatCannotBeCommittedIsRefused()
{
    const KeptData data;
    {
        const RecordingServer server(data.config);
    }
    runSql(data.file(),
           {"INSERT INTO cameras (name, kind, address) VALUES ('Gate', 'pigeon', '::')",
            "CREATE TABLE promises (kept INTEGER REFERENCES groups(id) DEFERRABLE INITIALLY DEFERRED)",
            "CREATE TRIGGER promise AFTER UPDATE ON cameras BEGIN INSERT INTO promises VALUES (1); END"});
    ServerHarness harness(data.config);
    QCOMPARE(harness.ask("UpdateCamera", withId(camera("Gate"), "1")).returnCode, ReturnCode::storageFailed);
    runSql(data.file(), {"DROP TRIGGER promise"});
    const QVariantMap kept = withId(camera("Gate", "pigeon"), "1");
    QCOMPARE(harness.ask("UpdateCamera", kept).result, QVariant(answered(kept, "1")));
}

namespace {

// Makes a database as version 2 of the schema had it, but for statements that follow.
void makeVersion2(const QString& file, const QStringList& more)
{
    runSql(file, QStringList{"DROP TABLE cameras", "PRAGMA user_version = 2"} + more);
}

} // namespace

void TestCameras::olderDatabaseGetsThem()
{
    const KeptData data;
    {
        ServerHarness harness(data.config);
        harness.addDevice("Hall");
    }
    makeVersion2(data.file(), {});
    for (int start = 0; start < 2; ++start) {
        ServerHarness harness(data.config);
        QVERIFY2(harness.server->isOpen(), qPrintable(harness.server->errorString()));
        const QVariantList devices = harness.ask("RetrieveIPAudioModel").result.toList();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0].toMap()["deviceName"], QVariant("Hall"));
        if (start == 0) {
            QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList()));
            QCOMPARE(harness.ask("AddCamera", camera("Gate")).returnCode, ReturnCode::success);
        } else { // the migration is not done again
            QCOMPARE(harness.ask("GetCamera").result, QVariant(QVariantList{listed(camera("Gate"), "1")}));
        }
    }
}

void TestCameras::foreignTableIsLeftAlone()
{
    const KeptData data;
    {
        const RecordingServer server(data.config);
    }
    makeVersion2(data.file(), {"CREATE TABLE cameras (lens TEXT)", "INSERT INTO cameras VALUES ('50 mm')"});
    for (int start = 0; start < 2; ++start) {
        ServerHarness harness(data.config);
        QVERIFY(!harness.server->isOpen());
        QVERIFY2(harness.server->errorString().contains("cameras"),
                 qPrintable(harness.server->errorString()));
        QCOMPARE(harness.ask("GetCamera").returnCode, ReturnCode::storageFailed);
    }
    runSql(data.file(), {"UPDATE cameras SET lens = '85 mm' WHERE lens = '50 mm'", "DROP TABLE cameras"});
    const RecordingServer server(data.config);
    QVERIFY2(server.isOpen(), qPrintable(server.errorString()));
}

QTEST_GUILESS_MAIN(TestCameras)
#include "tst_cameras.moc"
