import QtQuick
import QtQuick.Layouts
import Torvel

// A row of equal payment-channel chips; the effective channel has the accent border. The compact
// layout shows an icon before the name.
RowLayout {
    id: root

    property PlansModel model
    property bool withIcons: false

    spacing: 10

    Repeater {
        model: root.model ? root.model.channels : []
        onItemAdded: (index, item) => {
            const chip = item as PayChannelChip
            chip.showIcon = root.withIcons
            chip.clicked.connect(() => root.model.selectChannel(chip.modelData.code))
        }
        delegate: PayChannelChip {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }
    }
}
