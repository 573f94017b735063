import QtQuick
import QtQuick.Layouts
import Torvel

// The plans page when the configuration offers no plans.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        PlansPage { id: tab; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() { tab.model.previewConfig({ version: 1, sections: {} }) }
}
