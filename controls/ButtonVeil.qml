import QtQuick
import QtQuick.Controls.Basic

// The dark veil over a filled button's face: 5 % while hovered, 10 % while pressed. Placed last
// in the button's background, over its fill.
Rectangle {
    required property AbstractButton button

    anchors.fill: parent
    color: "black"
    opacity: button.pressed ? 0.10 : button.hovered ? 0.05 : 0
}
