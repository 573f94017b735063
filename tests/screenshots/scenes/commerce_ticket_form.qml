import QtQuick
import QtQuick.Layouts
import Torvel

// The new-ticket form over the support screen.
Item {
    id: scene
    property bool ready: TorvelDialogs.current !== null
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        SupportPage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        page.listModel.preview([])
        page.listModel.newTicket(page)
    }
}
