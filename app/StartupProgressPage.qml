import QtQuick
import Torvel

// Shown while the stored sign-in is read: a blank page with a centred progress indicator.
Item {
    objectName: "startupProgressPage"

    TorvelSpinner {
        anchors.centerIn: parent
        size: 36
        lineWidth: 3.5
        color: TorvelColors.primary
    }
}
