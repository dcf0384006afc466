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
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] { takeDatagrams(); });
    }

    bool listening() const { return m_tcp.isListening() && m_udp.state() == QAbstractSocket::BoundState; }
    // What has reached the listener so far, also what still waits in its
    // sockets for the event loop to bring it in: a connection that the
    // system has made, a datagram that it has delivered.
    int connections()
    {
        while (m_tcp.waitForNewConnection(0)) {
        }
        return m_connections;
    }
    int datagrams()
    {
        takeDatagrams();
        return m_datagrams;
    }

    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    // The script aimed at the listener's ports.
    QString aimed(const QString& script) const { return Aimed(script, tcpPort(), udpPort()); }

private:
    void takeDatagrams()
    {
        while (m_udp.hasPendingDatagrams()) {
            m_udp.receiveDatagram();
            ++m_datagrams;
        }
    }

    QTcpServer m_tcp;
    QUdpSocket m_udp;
    int m_connections = 0;
    int m_datagrams = 0;
};

// One way of reaching the listener: a script that calls report('ended') once
// what it asked for has ended (failed, or been answered), or report('absent')
// when the engine lacks the interface. Whatever of it went to the listener
// waits at the listener's sockets by then: over the loopback interface the
// system queues a connection at the listening socket before the connecting
// side learns that it is connected, and a datagram at the receiving socket
// before the send returns.
struct Probe {
    const char* what;
    const char* script;
    bool inWorkers;  // whether workers have the interface too
};

#define ENDED "function () { report('ended'); }"

// An XMLHttpRequest, a fetch and a WebSocket end with their answer or their
// failure.
#define XHR_TO(url) "var x = new XMLHttpRequest(); x.onloadend = " ENDED "; x.open('GET', '" url "'); x.send();"
#define FETCH_TO(url) "fetch('" url "').then(" ENDED ", " ENDED ");"
#define WEBSOCKET_TO(url) "new WebSocket('" url "').onclose = " ENDED ";"
// A WebTransport session ends once it is closed, also when it never opened.
#define WEBTRANSPORT_TO(url)                                                                          \
    "if (typeof WebTransport === 'undefined') { report('absent'); } else {"                           \
    " var t = new WebTransport('" url "'); t.ready.catch(function () {}); t.closed.then(" ENDED ", " ENDED "); }"

// A peer connection with the given ICE servers that gathers its candidates:
// it has asked each server, and heard back or given up, once the gathering is
// complete.
#define PEER_WITH_SERVERS(servers)                                                                    \
    "var pc = new RTCPeerConnection({iceServers: [" servers "]}); pc.createDataChannel('d');"         \
    "pc.onicegatheringstatechange = function () { if (pc.iceGatheringState === 'complete') report('ended'); };" \
    "pc.createOffer().then(function (o) { return pc.setLocalDescription(o); })"                       \
    ".catch(function (e) { report('failed: ' + e); });"

inline const std::vector<Probe>& NetworkProbes()
{
    static const std::vector<Probe> probes{
        {"XMLHttpRequest", XHR_TO("http://127.0.0.1:TCP_PORT/"), true},
        {"XMLHttpRequest to a host name", XHR_TO("http://localhost:TCP_PORT/"), true},
        {"fetch", FETCH_TO("http://127.0.0.1:TCP_PORT/"), true},
        {"fetch to a host name", FETCH_TO("http://probe.localhost:TCP_PORT/"), true},
        {"WebSocket", WEBSOCKET_TO("ws://127.0.0.1:TCP_PORT/"), true},
        {"WebSocket to a host name", WEBSOCKET_TO("ws://localhost:TCP_PORT/"), true},
        {"WebTransport", WEBTRANSPORT_TO("https://127.0.0.1:UDP_PORT/"), true},
        {"WebTransport to a host name", WEBTRANSPORT_TO("https://localhost:UDP_PORT/"), true},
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
        // connection checks reach out to them. The connection fails only
        // once every check has been sent and has failed.
        {"RTCPeerConnection checking ICE candidates over TCP and UDP",
         "var pc = new RTCPeerConnection(); pc.createDataChannel('d');"
         "pc.onconnectionstatechange = function () { if (pc.connectionState === 'failed') report('ended'); };"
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
         ".catch(function (e) { report('failed: ' + e); });",
         false},
    };
    return probes;
}

#undef PEER_WITH_SERVERS
#undef WEBTRANSPORT_TO
#undef WEBSOCKET_TO
#undef FETCH_TO
#undef XHR_TO
#undef ENDED

}  // namespace loopback_testing
