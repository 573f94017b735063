import QtQuick
import QtQuick.Layouts
import Torvel

// showTorvelPrompt (the invitation code).
Item {
    id: scene
    property bool ready: TorvelDialogs.current !== null
    TorvelBackground { anchors.fill: parent }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true; titleColor: "#171233"; buttonColor: "#6A6486" }
        Item { Layout.fillHeight: true }
    }
    function show() { TorvelDialogs.showTorvelPrompt(scene) }
}
