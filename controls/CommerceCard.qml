import QtQuick
import Torvel

// The bordered white card of the account screens.
Rectangle {
    radius: 16
    color: TorvelColors.card
    border.width: 1
    border.color: TorvelColors.border
}
