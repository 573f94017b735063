import QtQuick
import TorvelScenes

// The demo user shared by the connection screens' scenes: signed in on a monthly plan with 42 days
// left, a fifth of the quota used, last on the Hong Kong node, and the service's node list. The
// nodes point at a closed local port, so the latency probes are refused at once and the list
// shows each node's reported round trip instead.
SceneConnection {
    sessionStatus: "loggedIn"
    planName: "标准版 · 月付"
    daysLeft: 42
    quotaBytes: 200 * 1024 * 1024 * 1024
    usedBytes: 37.5 * 1024 * 1024 * 1024
    lastNodeName: "香港 01"
    nodes: [
        { code: "hk1", name: "香港 01", region: "HK", description: "IPLC 专线 · 低延迟", host: "127.0.0.1", port: 9, load: 38, rtt_ms: 36, protocols: ["vless-reality", "hysteria2"] },
        { code: "hk2", name: "香港 02", region: "HK", host: "127.0.0.1", port: 9, load: 74, rtt_ms: 41, protocols: ["vless-reality"] },
        { code: "jp1", name: "东京 01", region: "JP", description: "软银直连", host: "127.0.0.1", port: 9, load: 22, rtt_ms: 58, protocols: ["hysteria2", "tuic"] },
        { code: "jp2", name: "大阪 01", region: "JP", host: "127.0.0.1", port: 9, load: 51, rtt_ms: 67 },
        { code: "sg1", name: "新加坡 01", region: "SG", host: "127.0.0.1", port: 9, load: 45, rtt_ms: 82, protocols: ["vless-reality"] },
        { code: "tw1", name: "台北 01", region: "TW", description: "HiNet 原生", host: "127.0.0.1", port: 9, load: 12, rtt_ms: 49 },
        { code: "us1", name: "洛杉矶 01", region: "US", description: "CN2 GIA", host: "127.0.0.1", port: 9, load: 63, rtt_ms: 158, protocols: ["wireguard"] },
        { code: "kr1", name: "首尔 01", region: "KR", host: "127.0.0.1", port: 9, load: 88 }
    ]
}
