import QtQuick
import Torvel
import "support"

// The node list (rows when narrow, the card grid when wide) once every latency probe has ended.
Item {
    property bool ready: tab.model.count > 0 && tab.model.pendingProbes === 0 && !tab.model.refreshing
    DemoConnection { selectedCode: "hk1"; selectedName: "香港 01" }
    NodesTab { id: tab; anchors.fill: parent }
}
