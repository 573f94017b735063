import QtQuick
import QtQuick.Layouts
import Torvel

// The orders screen with one order in each state.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        OrdersPage { id: page; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        page.listModel.preview([
            { order_no: "TV20261217093012384756", plan_name: "季卡", amount_cents: 8100, channel: "微信支付", status: 1, created_at: "2026-12-17T01:30:12Z" },
            { order_no: "TV20260917120501739201", plan_name: "年卡", amount_cents: 27000, channel: "支付宝", status: 2, created_at: "2026-09-17T04:05:01Z" },
            { order_no: "TV20260812080000120033", plan_name: "月卡", amount_cents: 3000, channel: "支付宝", status: 3, created_at: "2026-08-12T00:00:00Z" },
            { order_no: "TV20260701101010555555", plan_name: "月卡", amount_cents: 1990, channel: "微信支付", status: 4, created_at: "2026-07-01T02:10:10Z" }
        ])
    }
}
