// Commands that list, add, change, delete and test cameras, with a server inside the program.

#include "tests/support/ProgramRun.h"
#ifdef TEST_CAMERA
#include "tests/server/onvif/TestCamera.h"
#endif

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr char secret[] = "not for the screen";

} // namespace

class TestCameraRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fromAdditionToDeletion();
    void updateChangesWhatIsNamed();
    void settings();
    void refusals_data();
    void refusals();
    void loginOfACamera();
    void testsASimulatedCamera();
    void testsACameraThatIsSilent();
    void testsARealCamera();
    void asksByTheServer();
    void namesInTheDefaultFolder();
    void talksByAddress();
    void talksThatAreNotOpened_data();
    void talksThatAreNotOpened();

private:
    ProgramRun run(const QStringList& arguments)
    {
        return ProgramRun::of("voicedesk", m_folder->path(),
                              arguments + QStringList{"--data", "data", "--simulate"});
    }
    QJsonObject camera(int row) { return run({"cameras", "list", "--json"}).json()[row].toObject(); }
    static QJsonObject objectOf(const ProgramRun& result)
    {
        return QJsonDocument::fromJson(result.out.toUtf8()).object();
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestCameraRecords::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    qputenv("VOICEDESK_CAMERA_SECRET", secret);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder->filePath("home")));
}

void TestCameraRecords::fromAdditionToDeletion()
{
    ProgramRun result = run({"cameras", "add", "Yard", "10.0.0.9", "--kind", "simulated"});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QString("added camera 1\n"));
    QCOMPARE(objectOf(run({"cameras", "add", "Gate", "10.0.0.8", "--kind", "simulated", "--json"})),
             (QJsonObject{{"id", "2"}}));
    QJsonObject yard = camera(3);
    QCOMPARE(yard.take("settings").toObject()["packetTime"], QJsonValue(20)); // settings() has all
    QCOMPARE(yard, (QJsonObject{{"id", "1"},
                                {"name", "Yard"},
                                {"kind", "simulated"},
                                {"address", "10.0.0.9"},
                                {"user", ""},
                                {"online", true}}));
    QCOMPARE(run({"cameras", "update", "Yard", "Court", "10.0.0.7"}).out, QString("updated camera 1\n"));
    QCOMPARE(camera(3)["name"], QJsonValue("Court"));
    QCOMPARE(camera(3)["address"], QJsonValue("10.0.0.7"));
    QCOMPARE(run({"cameras", "delete", "Court"}).out, QString("deleted camera 1\n"));
    QCOMPARE(camera(3)["name"], QJsonValue("Gate"));
    result = run({"cameras", "delete", "Court"});
    QCOMPARE(result.status, 4);
    QVERIFY(result.err.contains("Court"));
}

void TestCameraRecords::updateChangesWhatIsNamed()
{
    run({"cameras", "add", "Yard", "10.0.0.9", "--kind", "simulated", "--camera-user", "anna",
         "--packet-time", "40"});
    QCOMPARE(camera(3)["user"], QJsonValue("anna"));
    QCOMPARE(run({"cameras", "update", "1", "--address", "10.0.0.7"}).status, 0);
    QCOMPARE(camera(3)["name"], QJsonValue("Yard"));
    QCOMPARE(camera(3)["address"], QJsonValue("10.0.0.7"));
    QCOMPARE(camera(3)["user"], QJsonValue("anna"));
    QCOMPARE(camera(3)["kind"], QJsonValue("simulated"));
    QCOMPARE(run({"cameras", "update", "Yard", "--no-login"}).status, 0);
    QCOMPARE(camera(3)["user"], QJsonValue(""));
    QCOMPARE(camera(3)["address"], QJsonValue("10.0.0.7"));
}

void TestCameraRecords::settings()
{
    const QStringList good{"--transport",       "udp", "--packet-time",   "80",  "--talk-codec",   "PCMA",
                           "--readiness-delay", "300", "--even-pace",     "yes", "--half-duplex",  "yes",
                           "--tcp-no-delay",    "no",  "--dscp",          "10",  "--open-timeout", "5000",
                           "--certificate",     "any", "--several-talks", "yes"};
    const ProgramRun result =
        run(QStringList{"cameras", "add", "Yard", "10.0.0.9", "--kind", "simulated"} + good);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(camera(3)["settings"].toObject(), (QJsonObject{{"transport", "udp"},
                                                            {"packetTime", 80},
                                                            {"talkCodec", "PCMA"},
                                                            {"readinessDelay", 300},
                                                            {"evenPace", true},
                                                            {"halfDuplex", true},
                                                            {"noDelay", false},
                                                            {"dscp", 10},
                                                            {"openTimeout", 5000},
                                                            {"anyCertificate", true},
                                                            {"severalTalks", true}}));
    QVERIFY2(
        run({"cameras", "list"})
            .out.contains("transport udp, packet-time 80, talk-codec PCMA, readiness-delay 300, even-pace "
                          "yes, half-duplex yes, tcp-no-delay no, dscp 10, open-timeout 5000, certificate "
                          "any, several-talks yes"),
        qPrintable(run({"cameras", "list"}).out));
    run({"cameras", "add", "Gate", "10.0.0.8", "--kind", "simulated", "--talk-codec", "aal2-g726-32"});
    const QStringList lines = run({"cameras", "list"}).out.split('\n');
    QVERIFY2(lines.filter("Gate").first().endsWith("talk-codec AAL2-G726-32"), qPrintable(lines.join('\n')));
    QCOMPARE(run({"cameras", "update", "1", "--talk-codec", ""}).status, 0);
}

void TestCameraRecords::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("words");
    const QStringList add{"cameras", "add", "Yard", "10.0.0.9"};
    QTest::newRow("a password") << QStringList{"cameras", "add", "Yard", "rtsp://anna:geheim@10.0.0.9/"}
                                << "--camera-user";
    QTest::newRow("a password in a change")
        << QStringList{"cameras", "update", "1", "--address", "rtsp://anna:geheim@10.0.0.9/"}
        << "--camera-user";
    QTest::newRow("yes or no") << add + QStringList{"--even-pace", "maybe"} << "--even-pace takes yes or no";
    QTest::newRow("a certificate") << add + QStringList{"--certificate", "mine"} << "--certificate takes any";
    QTest::newRow("a number") << add + QStringList{"--dscp", "high"} << "--dscp takes 0 to 63";
    const auto value = [&](const char* option, const char* text, const char* takes) {
        QTest::addRow("%s %s", option, text)
            << add + QStringList{option, text} << QStringLiteral("%1 takes %2").arg(option, takes);
    };
    value("--packet-time", "33", "20, 40 or 80");
    value("--transport", "tls", "tcp or udp");
    value("--dscp", "64", "0 to 63");
    value("--open-timeout", "10", "1000 to 25000");
    value("--readiness-delay", "10001", "0 to 10000");
    value("--talk-codec", "opus", "one of: PCMU, PCMA, G726-16");
    value("--talk-codec", "PCM.", "one of: PCMU");
    QTest::newRow("nothing to change") << QStringList{"cameras", "update", "1"} << "nothing is named";
    QTest::newRow("login and none") << QStringList{"cameras",       "update", "1",
                                                   "--camera-user", "anna",   "--no-login"}
                                    << "exclude";
    QTest::newRow("an address twice")
        << QStringList{"cameras", "update", "1", "x", "10.0.0.1", "--address", "10.0.0.2"} << "twice";
    QTest::newRow("a login to ask") << QStringList{"cameras", "ask", "rtsp://anna:geheim@10.0.0.9/"}
                                    << "--camera-user";
    QTest::newRow("an interface of the server")
        << QStringList{"cameras", "find", "--interface", "lo"} << "--interface";
}

void TestCameraRecords::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, words);
    const ProgramRun result = run(arguments);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(words), qPrintable(result.err));
    QVERIFY(!result.err.contains("geheim"));
}

void TestCameraRecords::loginOfACamera()
{
    qunsetenv("VOICEDESK_CAMERA_SECRET");
    const ProgramRun result =
        run({"cameras", "add", "Yard", "10.0.0.9", "--kind", "simulated", "--camera-user", "anna"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("VOICEDESK_CAMERA_SECRET"), qPrintable(result.err));
    QCOMPARE(run({"cameras", "list", "--json"}).json().size(), 3);
}

void TestCameraRecords::testsASimulatedCamera()
{
    const ProgramRun result = run({"cameras", "test", "camera-1", "--json"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QJsonObject object = objectOf(result);
    QCOMPARE(object["toneHeard"], QJsonValue("yes"));
    QVERIFY(object["likeness"].toDouble() > 0.9);
    QVERIFY(object["delayMs"].toDouble() > 400);
    QVERIFY(object["delayMs"].toDouble() < 2000);
    QVERIFY(!QFile::exists(m_folder->filePath("recordings"))); // nobody asked for one
    QCOMPARE(object["recordings"], QJsonValue(QJsonArray()));
    const ProgramRun kept = run({"cameras", "test", "camera-1", "--output", "out"});
    QCOMPARE(kept.line("recording"), QDir(m_folder->path()).filePath("out/camera-1-1.wav"));
    QVERIFY(QFile::exists(kept.line("recording")));
    const ProgramRun offline = run({"cameras", "test", "Car park"});
    QCOMPARE(offline.status, 4);
    QVERIFY(offline.err.contains("offline"));
    QCOMPARE(offline.out, QString());
}

void TestCameraRecords::testsACameraThatIsSilent()
{
    const ProgramRun result = run({"cameras", "test", "camera-2", "--json"}); // it listens
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(objectOf(result)["toneHeard"], QJsonValue("unknown"));
    QCOMPARE(objectOf(result)["likeness"], QJsonValue());
}

void TestCameraRecords::testsARealCamera()
{
#ifdef TEST_CAMERA
    TestCamera echo({"--user", "anna", "--password", secret, "--jitter", "20"});
    QCOMPARE(run({"cameras", "add", "Echo", echo.address(), "--camera-user", "anna"}).status, 0);
    const QJsonObject listed = camera(0);
    QCOMPARE(listed["name"], QJsonValue("Echo"));
    QCOMPARE(listed["online"], QJsonValue(true));
    ProgramRun result = run({"cameras", "test", "Echo", "--json"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(objectOf(result)["toneHeard"], QJsonValue("yes"));
    QVERIFY(objectOf(result)["likeness"].toDouble() > 0.8);
    QVERIFY(!QFile::exists(m_folder->filePath("recordings")));
    // Another one speaks all the time, and plays nothing of what it hears.
    TestCamera speaks({"--voice", "tone"});
    run({"cameras", "add", "Speaks", speaks.address()});
    result = run({"cameras", "test", "Speaks"});
    QCOMPARE(result.status, 10);
    QVERIFY2(result.out.contains("but not the tone"), qPrintable(result.out));
    // The server mutes that one while the tone is said.
    run({"cameras", "update", "Speaks", "--half-duplex", "yes"});
    result = run({"cameras", "test", "Speaks"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains("not known: its setting --half-duplex"), qPrintable(result.out));
    QCOMPARE(objectOf(run({"cameras", "test", "Speaks", "--json"}))["toneHeard"], QJsonValue("unknown"));
    TestCamera deaf({"--no-backchannel"});
    run({"cameras", "add", "Deaf", deaf.address()});
    result = run({"cameras", "test", "Deaf"});
    QCOMPARE(result.status, 4);
    QVERIFY2(result.err.contains("208"), qPrintable(result.err));
#else
    QSKIP("Needs gst-rtsp-server.");
#endif
}

void TestCameraRecords::asksByTheServer()
{
    run({"cameras", "add", "Yard", "10.0.0.9", "--kind", "simulated"});
    const ProgramRun result = run({"cameras", "ask", "Yard"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(result.line("plays talks"), QString("yes: PCMU/8000"));
    const QJsonObject object = objectOf(run({"cameras", "ask", "1", "--json"}));
    QCOMPARE(object["id"], QJsonValue("1"));
    QCOMPARE(object["address"], QJsonValue("10.0.0.9"));
    QCOMPARE(object["hears"], QJsonValue("yes"));
    const ProgramRun nobody = run({"cameras", "ask", "Garden"});
    QCOMPARE(nobody.status, 4);
    QVERIFY(nobody.err.contains("Garden"));
}

void TestCameraRecords::namesInTheDefaultFolder()
{
    const auto plain = [this](const QStringList& arguments) {
        return ProgramRun::of("voicedesk", m_folder->path(), arguments);
    };
    const QStringList source{"--source", ANNOUNCEMENT_WAV, "--seconds", "1", "--output", "out"};
    // Without a folder nothing is looked into, and none is made.
    QCOMPARE(plain(QStringList{"talk", "--camera", "Yard"} + source).status, 4);
    QCOMPARE(plain({"cameras", "ask", "no such host"}).status, 1);
    QVERIFY(!QFile::exists(m_folder->filePath("home")));

    QCOMPARE(plain({"cameras", "add", "Yard", "10.0.0.9", "--kind", "simulated", "--simulate"}).status, 0);
    QCOMPARE(plain({"cameras", "add", "Gate", "rtsp://127.0.0.1:1/", "--camera-user", "anna"}).status, 0);
    for (const char* camera : {"Yard", "1"}) {
        const ProgramRun talk = plain(QStringList{"talk", "--camera", camera} + source);
        QVERIFY2(talk.status == 0, qPrintable(talk.err));
        QVERIFY2(talk.err.contains("Calling Yard") && talk.err.contains("Talking to Yard, from"),
                 qPrintable(talk.err));
    }
    const ProgramRun other = plain(QStringList{"talk", "--camera", "Garden"} + source);
    QCOMPARE(other.status, 4);
    QVERIFY2(other.err.contains("no camera has the id or name \"Garden\""), qPrintable(other.err));
    QVERIFY2(other.err.contains("host:port"), qPrintable(other.err));
    // The server inside the program asks, with the login of the record.
    qunsetenv("VOICEDESK_CAMERA_SECRET");
    const ProgramRun gate = plain({"cameras", "ask", "Gate"});
    QCOMPARE(gate.status, 4);
    const ProgramRun user = plain({"cameras", "ask", "Gate", "--user", "otto"});
    QCOMPARE(user.status, 1);
    QVERIFY2(user.err.contains("VOICEDESK_CAMERA_SECRET"), qPrintable(user.err));
    // What no record has is a host.
    const ProgramRun host = plain({"cameras", "ask", "no such host"});
    QCOMPARE(host.status, 1);
    QVERIFY2(host.err.contains("host:port"), qPrintable(host.err));
    // With --simulate, too, "--user" is that at the camera.
    QCOMPARE(plain({"cameras", "ask", "Yard", "--simulate", "--user", "otto"}).status, 1);
}

void TestCameraRecords::talksByAddress()
{
#ifdef TEST_CAMERA
    TestCamera camera({"--user", "anna", "--password", secret, "--jitter", "20"});
    const ProgramRun result =
        ProgramRun::of("voicedesk", m_folder->path(),
                       {"talk", "--camera", camera.address(), "--camera-user", "anna", "--packet-time", "40",
                        "--source", ANNOUNCEMENT_WAV, "--seconds", "1", "--output", "out", "--json"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(result.err.contains("Talking to " + camera.address()));
    QVERIFY(objectOf(result)["packetsReceived"].toInt() > 5);
    const QJsonArray kept = objectOf(result)["recordings"].toArray();
    QCOMPARE(kept.size(), 1);
    QVERIFY(QFile::exists(kept[0].toString()));
    QVERIFY(!camera.waitFor("closed 1").isEmpty());
    QCOMPARE(camera.count("teardown"), 1);
    QVERIFY(camera.heard().size() > 4000);
    QVERIFY(!QFile::exists(m_folder->filePath("records.sqlite")));
    QVERIFY(!result.err.contains(secret) && !result.out.contains(secret));
#else
    QSKIP("Needs gst-rtsp-server.");
#endif
}

void TestCameraRecords::talksThatAreNotOpened_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("words");
#ifdef HAS_ONVIF
    const char* unreachable = "202";
#else
    const char* unreachable = "built without GStreamer";
#endif
    QTest::newRow("nobody listens") << QStringList{"--camera", "rtsp://127.0.0.1:1/talk"} << 4 << unreachable;
    QTest::newRow("nobody listens at the service")
        << QStringList{"--camera", "127.0.0.1:1"} << 4 << unreachable;
    QTest::newRow("a password") << QStringList{"--camera", "rtsp://anna:geheim@127.0.0.1:1/"} << 1
                                << "--camera-user";
    QTest::newRow("another scheme") << QStringList{"--camera", "ftp://127.0.0.1/"} << 4 << "413";
    QTest::newRow("another server") << QStringList{"--camera", "rtsp://127.0.0.1:1/", "--server",
                                                   "ws://127.0.0.1:1"}
                                    << 1 << "without --server";
    QTest::newRow("records") << QStringList{"--camera", "rtsp://127.0.0.1:1/", "--data", "data"} << 1
                             << "without --data";
    QTest::newRow("a setting of a record")
        << QStringList{"--camera", "camera-1", "--transport", "udp"} << 1 << "settings";
    QTest::newRow("a setting") << QStringList{"--camera", "rtsp://127.0.0.1:1/", "--packet-time", "7"} << 1
                               << "--packet-time takes 20, 40 or 80";
}

void TestCameraRecords::talksThatAreNotOpened()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, words);
    const ProgramRun result =
        ProgramRun::of("voicedesk", m_folder->path(),
                       QStringList{"talk", "--source", ANNOUNCEMENT_WAV, "--output", "out"} + arguments);
    QVERIFY2(result.err.contains(words), qPrintable(result.err));
    QCOMPARE(result.status, status);
    QVERIFY(!result.err.contains("geheim"));
}

QTEST_GUILESS_MAIN(TestCameraRecords)
#include "tst_camerarecords.moc"
