// Who answers a probe, and what is believed of it.

#include "onvif/OnvifDiscovery.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

namespace {

const QHostAddress cameraHost(QStringLiteral("10.0.0.5"));
const QString probeId = QStringLiteral("urn:uuid:1");

QByteArray match(const QByteArray& endpoint, const QByteArray& addresses,
                 const QByteArray& types = "dn:NetworkVideoTransmitter tds:Device",
                 const QByteArray& scopes = "")
{
    return "<d:ProbeMatch><a:EndpointReference><a:Address>" + endpoint +
           "</a:Address></a:EndpointReference><d:Types>" + types + "</d:Types><d:Scopes>" + scopes +
           "</d:Scopes><d:XAddrs>" + addresses +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch>";
}

QByteArray answer(const QByteArray& matches, const QByteArray& id = probeId.toLatin1(),
                  const QByteArray& space = "http://schemas.xmlsoap.org/ws/2005/04/discovery")
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" xmlns:d=\"" +
           space + "\"><s:Header><a:MessageID>urn:uuid:2</a:MessageID><a:RelatesTo>" + id +
           "</a:RelatesTo></s:Header><s:Body><d:ProbeMatches>" + matches +
           "</d:ProbeMatches></s:Body></s:Envelope>";
}

QNetworkInterface loopback()
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : all) {
        if (interface.flags() & QNetworkInterface::IsLoopBack) {
            return interface;
        }
    }
    return QNetworkInterface();
}

/** Takes probes at the loopback, and gives them to a function. */
class Responder
{
public:
    using React =
        std::function<void(QUdpSocket& socket, const QByteArray& id, const QHostAddress& to, quint16 port)>;

    explicit Responder(React react)
    {
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this, react] {
            while (m_socket.hasPendingDatagrams()) {
                QByteArray bytes(65536, '\0');
                QHostAddress to;
                quint16 port = 0;
                bytes.resize(int(m_socket.readDatagram(bytes.data(), bytes.size(), &to, &port)));
                probes.append(bytes);
                const auto id = QRegularExpression("MessageID[^>]*>([^<]*)<").match(bytes);
                react(m_socket, id.captured(1).toLatin1(), to, port);
            }
        });
    }

    OnvifDiscovery::Options options(int time) const
    {
        OnvifDiscovery::Options made;
        made.time = time;
        made.types = QStringList{"dn:NetworkVideoTransmitter"};
        made.group = QHostAddress(QHostAddress::LocalHost);
        made.port = m_socket.localPort();
        return made;
    }

    QList<QByteArray> probes;

private:
    QUdpSocket m_socket;
};

} // namespace

class TestOnvifDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aProbe();
    void anAnswer();
    void severalAddresses_data();
    void severalAddresses();
    void noAnswers_data();
    void noAnswers();
    void limitsOfADatagram();
    void finds();
    void duplicates();
    void aFlood();
    void severalTypes();
    void manySenders();
    void rubbish();
    void noInterface();
    void stops();
};

void TestOnvifDiscovery::aProbe()
{
    const auto root = ProbeMessage::probe("urn:uuid:7", "dn:NetworkVideoTransmitter");
    QVERIFY(root.contains(">urn:uuid:7</a:MessageID>"));
    QVERIFY(root.contains(">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"));
    QVERIFY(root.contains(">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"));
    QVERIFY(root.contains("xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\""));
    QVERIFY(root.contains(">dn:NetworkVideoTransmitter</d:Types>"));
    QVERIFY(!ProbeMessage::probe("urn:uuid:7", "").contains("Types"));
}

void TestOnvifDiscovery::anAnswer()
{
    const auto found = ProbeMessage::matches(
        answer(match("urn:uuid:9", "http://10.0.0.5:8080/onvif/device_service",
                     "tds:Device dn:NetworkVideoTransmitter",
                     "onvif://www.onvif.org/type/ptz onvif://www.onvif.org/name/Front%20door%0A%1B[2J "
                     "onvif://www.onvif.org/hardware/X1 onvif://www.onvif.org/location/yard")),
        {probeId}, cameraHost);
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found.front().endpoint, QString("urn:uuid:9"));
    QCOMPARE(found.front().address, QUrl("http://10.0.0.5:8080/onvif/device_service"));
    QVERIFY(!found.front().isElsewhere);
    QVERIFY(found.front().isCamera);
    QCOMPARE(found.front().name, QString("Front door [2J"));
    QCOMPARE(found.front().hardware, QString("X1"));
    QCOMPARE(found.front().location, QString("yard"));
}

void TestOnvifDiscovery::severalAddresses_data()
{
    QTest::addColumn<QByteArray>("addresses");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<bool>("elsewhere");
    const auto row = [](const char* title, const QByteArray& addresses, const QString& taken,
                        bool elsewhere) { QTest::newRow(title) << addresses << taken << elsewhere; };
    row("its own among others", "http://[fe80::1]/x http://169.254.3.4/x http://10.0.0.5/x",
        "http://10.0.0.5/x", false);
    row("none", "", "", false);
    row("another host", "http://10.0.0.6/x", "", true);
    row("another host by name", "http://bank.example/x", "", true);
    row("a loopback", "http://127.0.0.1/x", "", true);
    row("another scheme", "ftp://10.0.0.5/x rtsp://10.0.0.5/x", "", true);
    row("a login", "http://anna:geheim@10.0.0.5/x", "", true);
    row("port 0", "http://10.0.0.5:0/x", "", true);
    row("no address", "10.0.0.5", "", true);
    row("longer than others", "http://10.0.0.50/x", "", true);
    row("mapped", "http://[::ffff:10.0.0.5]/x", "http://[::ffff:10.0.0.5]/x", false);
}

void TestOnvifDiscovery::severalAddresses()
{
    QFETCH(QByteArray, addresses);
    QFETCH(QString, taken);
    QFETCH(bool, elsewhere);
    const auto found = ProbeMessage::matches(answer(match("urn:uuid:9", addresses)), {probeId}, cameraHost);
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found.front().address, QUrl(taken));
    QCOMPARE(found.front().isElsewhere, elsewhere);
}

void TestOnvifDiscovery::noAnswers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray good = match("urn:uuid:9", "http://10.0.0.5/x");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("no XML") << QByteArray(1000, '\0');
    QTest::newRow("another probe's") << answer(good, "urn:uuid:8");
    QTest::newRow("no probe's") << answer(good, "");
    QTest::newRow("another namespace") << answer(good, probeId.toLatin1(), "urn:x");
    QTest::newRow("a probe") << ProbeMessage::probe(probeId, "");
    QTest::newRow("no endpoint") << answer(match("", "http://10.0.0.5/x"));
    QTest::newRow("no match") << answer("");
    QTest::newRow("entities") << "<!DOCTYPE a [<!ENTITY e 'x'>]>" + answer(good);
    QTest::newRow("too large") << answer(good + QByteArray(ProbeMessage::maxAnswerBytes, ' '));
}

void TestOnvifDiscovery::noAnswers()
{
    QFETCH(QByteArray, datagram);
    QVERIFY(ProbeMessage::matches(datagram, {probeId}, cameraHost).empty());
}

void TestOnvifDiscovery::limitsOfADatagram()
{
    QByteArray many;
    for (int i = 0; i < 40; ++i) {
        many += "<d:ProbeMatch><a:Address>urn:" + QByteArray::number(i) + "</a:Address></d:ProbeMatch>";
    }
    QCOMPARE(ProbeMessage::matches(answer(many), {probeId}, cameraHost).size(),
             std::size_t(ProbeMessage::maxMatches));
    const auto lengthy =
        ProbeMessage::matches(answer(match(QByteArray(5000, 'u'), "")), {probeId}, cameraHost);
    QCOMPARE(lengthy.front().endpoint.size(), ProbeMessage::maxEndpointLength);
}

void TestOnvifDiscovery::finds()
{
    Responder responder([](QUdpSocket& socket, const QByteArray& id, const QHostAddress& to, quint16 port) {
        socket.writeDatagram(answer(match("urn:uuid:9", "http://127.0.0.1:8080/onvif/device_service"), id),
                             to, port);
        socket.writeDatagram(answer(match("urn:uuid:8", "http://10.0.0.5/x"), id), to, port);
        socket.writeDatagram(answer(match("urn:uuid:7", "", "wsdp:Device"), id), to, port);
    });
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(discovery.start({loopback()}, responder.options(1500)));
    QVERIFY(finished.wait());
    QCOMPARE(responder.probes.size(), 3); // one may get lost
    QCOMPARE(responder.probes[0], responder.probes[2]);
    QCOMPARE(discovery.found().size(), std::size_t(3));
    const FoundCamera& first = discovery.found().front();
    QCOMPARE(first.endpoint, QString("urn:uuid:9"));
    QCOMPARE(first.addresses, QList<QUrl>{QUrl("http://127.0.0.1:8080/onvif/device_service")});
    QCOMPARE(first.senders, QStringList{"127.0.0.1"});
    QCOMPARE(first.interfaceName, loopback().name());
    QVERIFY(first.isCamera && !first.isElsewhere);
    QVERIFY(discovery.found()[1].addresses.isEmpty() && discovery.found()[1].isElsewhere);
    QVERIFY(!discovery.found()[2].isCamera && !discovery.found()[2].isElsewhere);
    QCOMPARE(discovery.dropped(), 0);
    // A second search asks anew.
    QVERIFY(discovery.start({loopback()}, responder.options(300)));
    QVERIFY(discovery.found().empty());
    QVERIFY(finished.wait());
    QCOMPARE(discovery.found().size(), std::size_t(3));
    QVERIFY(responder.probes.constLast() != responder.probes.constFirst());
}

/** One device with several hosts is one; another host cannot take its place, only stand beside it. */
void TestOnvifDiscovery::duplicates()
{
    QUdpSocket other;
    if (!other.bind(QHostAddress("127.0.0.2"), 0)) {
        QSKIP("Needs a second loopback address.");
    }
    Responder responder(
        [&other](QUdpSocket& socket, const QByteArray& id, const QHostAddress& to, quint16 port) {
            other.writeDatagram(answer(match("urn:uuid:9", "http://127.0.0.2/x"), id), to, port);
            for (int i = 0; i < 3; ++i) {
                socket.writeDatagram(answer(match("urn:uuid:9", "http://127.0.0.1/x"), id), to, port);
            }
        });
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(discovery.start({loopback()}, responder.options(500)));
    QVERIFY(finished.wait());
    QCOMPARE(discovery.found().size(), std::size_t(1));
    QCOMPARE(discovery.found().front().senders, (QStringList{"127.0.0.2", "127.0.0.1"}));
    QCOMPARE(discovery.found().front().addresses,
             (QList<QUrl>{QUrl("http://127.0.0.2/x"), QUrl("http://127.0.0.1/x")}));
}

void TestOnvifDiscovery::aFlood()
{
    constexpr int burst = 10;
    QTimer timer;
    int sent = 0;
    Responder responder([&](QUdpSocket& socket, const QByteArray& id, const QHostAddress& to, quint16 port) {
        if (timer.isActive()) {
            return;
        }
        QObject::connect(&timer, &QTimer::timeout, &socket, [&sent, &socket, id, to, port] {
            for (int i = 0; i < burst; ++i) {
                socket.writeDatagram(
                    answer(match("urn:" + QByteArray::number(++sent), "http://127.0.0.1/x"), id), to, port);
            }
        });
        timer.start(1);
    });
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(discovery.start({loopback()}, responder.options(1000)));
    QVERIFY(finished.wait());
    QVERIFY2(sent > 2 * OnvifDiscovery::maxAnswersPerSender, qPrintable(QString::number(sent)));
    QCOMPARE(discovery.found().size(), std::size_t(OnvifDiscovery::maxAnswersPerSender));
    QVERIFY(discovery.dropped() > 0);
}

void TestOnvifDiscovery::severalTypes()
{
    Responder responder([&](QUdpSocket& socket, const QByteArray& id, const QHostAddress& to, quint16 port) {
        socket.writeDatagram(answer(match("urn:" + id, ""), id), to, port);
    });
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    OnvifDiscovery::Options options = responder.options(300);
    options.types = OnvifDiscovery::Options().types;
    QVERIFY(discovery.start({loopback()}, options));
    QVERIFY(finished.wait());
    QCOMPARE(discovery.found().size(), std::size_t(2)); // each probe has an id of its own
    QVERIFY(responder.probes.value(0).contains(">dn:NetworkVideoTransmitter<"));
    QVERIFY(responder.probes.value(1).contains(">tds:Device<"));
}

void TestOnvifDiscovery::manySenders()
{
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    for (int i = 2; i < 40; ++i) {
        senders.push_back(std::make_unique<QUdpSocket>());
        if (!senders.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(i)), 0)) {
            QSKIP("Needs many loopback addresses.");
        }
    }
    QTimer timer;
    int next = 0;
    Responder responder([&](QUdpSocket&, const QByteArray& id, const QHostAddress& to, quint16 port) {
        if (timer.isActive()) {
            return;
        }
        QObject::connect(&timer, &QTimer::timeout, &timer, [&, id, to, port] {
            QByteArray matches;
            for (int i = 0; i < ProbeMessage::maxMatches; ++i) {
                matches += match("urn:" + QByteArray::number(++next), "");
            }
            senders[std::size_t(next) % senders.size()]->writeDatagram(answer(matches, id), to, port);
        });
        timer.start(1);
    });
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(discovery.start({loopback()}, responder.options(4000)));
    QTRY_VERIFY(discovery.dropped() > 0);
    QCOMPARE(discovery.found().size(), std::size_t(OnvifDiscovery::maxFound));
}

void TestOnvifDiscovery::rubbish()
{
    Responder responder([](QUdpSocket& socket, const QByteArray& id, const QHostAddress& to, quint16 port) {
        socket.writeDatagram(QByteArray(), to, port);
        socket.writeDatagram(QByteArray(60000, '<'), to, port);
        socket.writeDatagram(answer(QByteArray("<d:x>").repeated(1000), id), to, port);
        socket.writeDatagram(answer(match("urn:uuid:9", ""), id), to, port);
    });
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(discovery.start({loopback()}, responder.options(300)));
    QVERIFY(finished.wait());
    QCOMPARE(discovery.found().size(), std::size_t(1));
    QVERIFY(discovery.dropped() > 0); // those that are too large
}

void TestOnvifDiscovery::noInterface()
{
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(!discovery.start({}));
    QVERIFY(!discovery.start({QNetworkInterface()}));
    QVERIFY(!finished.wait(50));
    for (const QNetworkInterface& interface : OnvifDiscovery::usualInterfaces()) {
        QVERIFY(!(interface.flags() & QNetworkInterface::IsLoopBack));
    }
}

void TestOnvifDiscovery::stops()
{
    Responder responder([](QUdpSocket&, const QByteArray&, const QHostAddress&, quint16) {});
    OnvifDiscovery discovery;
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QVERIFY(discovery.start({loopback()}, responder.options(300)));
    QTRY_COMPARE(responder.probes.size(), 1);
    discovery.stop();
    QVERIFY(!finished.wait(400));
    QCOMPARE(responder.probes.size(), 1);
}

QTEST_GUILESS_MAIN(TestOnvifDiscovery)
#include "tst_onvifdiscovery.moc"
