import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One labelled input of the sign-in form: label, 46-pixel box, optional eye control, error line.
ColumnLayout {
    id: root

    // Prefix of the object names of the input, its eye control and its error line.
    property string name: ""
    property string label: ""
    property string iconName: ""
    property string hint: ""
    property string text: ""
    property string error: ""
    property bool secret: false
    property bool hidden: true
    property bool busy: false
    property int inputHints: Qt.ImhNone
    readonly property alias input: input

    signal edited(string text)
    signal accepted()
    signal toggleHidden()

    spacing: 6

    Label {
        textFormat: Text.PlainText
        text: root.label
        font.pixelSize: 11
        font.weight: Font.Bold
        color: TorvelColors.textSecondary
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 46
        radius: 12
        color: root.error !== "" ? TorvelColors.dangerSoft : TorvelColors.card
        border.width: input.activeFocus && root.error === "" ? 1.4 : 1
        border.color: root.error !== "" ? TorvelColors.danger : (input.activeFocus ? TorvelColors.primary : TorvelColors.border)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: root.secret ? 6 : 14
            spacing: 10

            ScreenIcon {
                name: root.iconName
                size: 16
                color: TorvelColors.textMuted
            }

            TextField {
                id: input
                objectName: root.name + "Input"
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: root.text
                placeholderText: root.hint
                placeholderTextColor: TorvelColors.textMuted
                color: TorvelColors.ink
                font.pixelSize: 14
                enabled: !root.busy
                echoMode: root.secret && root.hidden ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                inputMethodHints: root.inputHints
                selectByMouse: true
                activeFocusOnTab: true
                leftPadding: 0
                rightPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                background: null
                onTextEdited: root.edited(text)
                onAccepted: root.accepted()
            }

            AbstractButton {
                id: eye
                objectName: root.name + "Eye"
                visible: root.secret
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                onClicked: root.toggleHidden()
                contentItem: ScreenIcon {
                    name: root.hidden ? "eyeOff" : "eye"
                    size: 18
                    color: TorvelColors.textMuted
                }
                background: Rectangle {
                    radius: 8
                    color: eye.hovered ? TorvelColors.subtle : "transparent"
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    Label {
        objectName: root.name + "Error"
        textFormat: Text.PlainText
        visible: root.error !== ""
        text: root.error
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: TorvelColors.dangerInk
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
    }
}
