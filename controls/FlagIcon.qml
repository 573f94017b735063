import QtQuick
import Torvel

// A region's flag: the image (1.4 × size by size, rounded) when the region has one, else its
// emoji flag at font size `size`.
Item {
    id: root
    property string code
    property real size: 20
    readonly property string imageUrl: TorvelFlags.flagUrl(code)
    readonly property bool showsImage: imageUrl.length > 0 && image.ready

    implicitWidth: showsImage ? size * 1.4 : emoji.implicitWidth
    implicitHeight: size

    TorvelRoundedImage {
        id: image
        anchors.fill: parent
        visible: root.showsImage
        source: root.imageUrl
        radius: root.size * 0.16
    }

    Text {
        id: emoji
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !root.showsImage
        text: TorvelFlags.flagOf(root.code)
        font.family: TorvelTheme.emojiFamily
        font.pixelSize: Math.max(1, Math.round(root.size))
    }
}
