import QtQuick
import QtQuick.Controls.Basic
import Torvel

// One field of the ticket form: a bordered box holding a borderless text area; `lines` above 1
// gives the multi-line field.
Rectangle {
    id: root

    property string hint
    property int lines: 1
    property alias text: area.text

    function forceActiveFocus() { area.forceActiveFocus() }

    implicitHeight: root.lines > 1 ? root.lines * 20 + 24 : 46
    radius: 12
    color: TorvelColors.card
    border.width: area.activeFocus ? 1.4 : 1
    border.color: area.activeFocus ? TorvelColors.primary : TorvelColors.border

    TextArea {
        id: area
        textFormat: TextEdit.PlainText
        anchors.fill: parent
        leftPadding: 14
        rightPadding: 14
        topPadding: root.lines > 1 ? 12 : 0
        verticalAlignment: root.lines > 1 ? TextEdit.AlignTop : TextEdit.AlignVCenter
        wrapMode: root.lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
        placeholderText: root.hint
        placeholderTextColor: TorvelColors.textMuted
        color: TorvelColors.ink
        font.family: TorvelTheme.fontFamily
        font.pixelSize: 14
        background: null
        // The one-line subject takes no line breaks.
        Keys.onReturnPressed: event => event.accepted = root.lines === 1
        Keys.onEnterPressed: event => event.accepted = root.lines === 1
    }
}
