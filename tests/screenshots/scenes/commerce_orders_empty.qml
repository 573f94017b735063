import QtQuick
import QtQuick.Layouts
import Torvel

// The orders screen before the first purchase.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        OrdersPage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() { page.listModel.preview([]) }
}
