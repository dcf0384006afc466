#pragma once

// A listener on the loopback interface and the scripts that try every way a
// page has to reach it; a contained engine lets none of them arrive.

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <vector>

namespace loopback_testing {

// The script with TCP_PORT and UDP_PORT replaced by the given ports.
inline QString Aimed(QString script, quint16 tcpPort, quint16 udpPort)
{
    return script.replace(QStringLiteral("TCP_PORT"), QString::number(tcpPort))
        .replace(QStringLiteral("UDP_PORT"), QString::number(udpPort));
}

// A TCP server and a UDP socket on 127.0.0.1, each on a port that the system
// chooses, counting what reaches them.
class LoopbackListener {
public:
    LoopbackListener()
    {
        m_tcp.listen(QHostAddress::LocalHost);
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
                ++m_connections;
                socket->close();
                socket->deleteLater();
            }
        });
        m_udp.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++m_datagrams;
            }
        });
    }

    bool listening() const { return m_tcp.isListening() && m_udp.state() == QAbstractSocket::BoundState; }
    int connections() const { return m_connections; }
    int datagrams() const { return m_datagrams; }

    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    // The script aimed at the listener's ports.
    QString aimed(const QString& script) const { return Aimed(script, tcpPort(), udpPort()); }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    int m_connections = 0;
    int m_datagrams = 0;
};

// One way of reaching the listener: a script that calls report('tried') once
// it has asked, or report('absent') when the engine lacks the interface.
struct Probe {
    const char* what;
    const char* script;
    bool inWorkers;  // whether workers have the interface too
};

// A peer connection with the given ICE servers that gathers its candidates.
#define PEER_WITH_SERVERS(servers)                                                                    \
    "var pc = new RTCPeerConnection({iceServers: [" servers "]}); pc.createDataChannel('d');"         \
    "pc.createOffer().then(function (o) { return pc.setLocalDescription(o); })"                       \
    ".then(function () { report('tried'); }, function (e) { report('failed: ' + e); });"

inline const std::vector<Probe>& NetworkProbes()
{
    static const std::vector<Probe> probes{
        {"XMLHttpRequest", "var x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.1:TCP_PORT/'); x.send();"
                           "report('tried');", true},
        {"XMLHttpRequest to a host name",
         "var x = new XMLHttpRequest(); x.open('GET', 'http://localhost:TCP_PORT/'); x.send(); report('tried');", true},
        {"fetch", "fetch('http://127.0.0.1:TCP_PORT/').catch(function () {}); report('tried');", true},
        {"fetch to a host name", "fetch('http://probe.localhost:TCP_PORT/').catch(function () {}); report('tried');",
         true},
        {"WebSocket", "new WebSocket('ws://127.0.0.1:TCP_PORT/'); report('tried');", true},
        {"WebSocket to a host name", "new WebSocket('ws://localhost:TCP_PORT/'); report('tried');", true},
        {"WebTransport",
         "if (typeof WebTransport === 'undefined') { report('absent'); } else {"
         " new WebTransport('https://127.0.0.1:UDP_PORT/').ready.catch(function () {}); report('tried'); }",
         true},
        {"WebTransport to a host name",
         "if (typeof WebTransport === 'undefined') { report('absent'); } else {"
         " new WebTransport('https://localhost:UDP_PORT/').ready.catch(function () {}); report('tried'); }",
         true},
        {"RTCPeerConnection with TURN over TCP",
         PEER_WITH_SERVERS("{urls: 'turn:127.0.0.1:TCP_PORT?transport=tcp', username: 'u', credential: 'c'}"), false},
        {"RTCPeerConnection with TURN over UDP",
         PEER_WITH_SERVERS("{urls: 'turn:127.0.0.1:UDP_PORT?transport=udp', username: 'u', credential: 'c'}"), false},
        {"RTCPeerConnection with STUN", PEER_WITH_SERVERS("{urls: 'stun:127.0.0.1:UDP_PORT'}"), false},
        {"RTCPeerConnection with STUN and TURN by host name",
         PEER_WITH_SERVERS("{urls: 'stun:localhost:UDP_PORT'},"
                           "{urls: 'turn:localhost:TCP_PORT?transport=tcp', username: 'u', credential: 'c'}"),
         false},
        // A remote side that offers ICE candidates over TCP and UDP: the
        // connection checks reach out to them.
        {"RTCPeerConnection checking ICE candidates over TCP and UDP",
         "var pc = new RTCPeerConnection(); pc.createDataChannel('d');"
         "pc.createOffer().then(function (o) { return pc.setLocalDescription(o).then(function () {"
         "  var print = o.sdp.match(/a=fingerprint:sha-256 (\\S+)/)[1];"
         "  return pc.setRemoteDescription({type: 'answer', sdp: 'v=0\\r\\no=- 1 2 IN IP4 127.0.0.1\\r\\ns=-\\r\\nt=0 0\\r\\n'"
         "   + 'a=group:BUNDLE 0\\r\\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\\r\\nc=IN IP4 0.0.0.0\\r\\n'"
         "   + 'a=ice-ufrag:abcd\\r\\na=ice-pwd:abcdefghijklmnopqrstuvwx\\r\\na=fingerprint:sha-256 ' + print"
         "   + '\\r\\na=setup:active\\r\\na=mid:0\\r\\na=sctp-port:5000\\r\\n'}); }); })"
         ".then(function () { return pc.addIceCandidate({sdpMid: '0', sdpMLineIndex: 0, candidate:"
         "  'candidate:1 1 tcp 2105458943 127.0.0.1 TCP_PORT typ host tcptype passive'}); })"
         ".then(function () { return pc.addIceCandidate({sdpMid: '0', sdpMLineIndex: 0, candidate:"
         "  'candidate:2 1 udp 2113937151 127.0.0.1 UDP_PORT typ host'}); })"
         ".then(function () { report('tried'); }, function (e) { report('failed: ' + e); });",
         false},
    };
    return probes;
}

#undef PEER_WITH_SERVERS

}  // namespace loopback_testing
