import QtQuick
import QtQuick.Layouts
import Torvel

// The bordered card of a list row whose content stands in a column 16 pixels inside its edges;
// the card is as tall as that content (an order, a ticket).
CommerceCard {
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 6
    }
}
