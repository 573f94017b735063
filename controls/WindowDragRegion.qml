import QtQuick
import Torvel

// Makes its children a handle that drags the window (title bar). The whole region reacts.
Item {
    id: root
    default property alias content: holder.data
    readonly property bool dragging: drag.dragging

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    WindowDragController { id: drag }

    Item {
        id: holder
        anchors.fill: parent
    }

    // Mouse moves, not scene translations: the window follows the cursor, so the cursor's
    // position inside the scene hardly changes while dragging.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: drag.panStart()
        onPositionChanged: drag.panUpdate()
        onReleased: drag.panEnd()
        onCanceled: drag.panEnd()
    }
}
