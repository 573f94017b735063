import QtQuick
import QtQuick.Layouts
import Torvel

// The plans page (pushed over the tabs) with three plans; the quarter plan selected, the messenger wallet chosen.
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true }
        PlansPage { id: tab; Layout.fillWidth: true; Layout.fillHeight: true }
    }
    function show() {
        tab.model.previewConfig({ version: 3, sections: {
            plans: [
                { code: "monthly", name: "月卡", price_cents: 3000, duration_days: 30, device_limit: 3,
                  perks: ["每月 100 GB 高速流量", "3 台设备同时在线", "全球 30+ 节点", "流媒体解锁"] },
                { code: "quarterly", name: "季卡", price_cents: 8100, duration_days: 90, device_limit: 5 },
                { code: "yearly", name: "年卡", price_cents: 27000, duration_days: 365, device_limit: 8,
                  note: "365 天 · 不限流量 · 最多 8 台设备",
                  perks: ["不限速不限量", "8 台设备同时在线", "全球 30+ 节点"] }
            ],
            pay: { channels: [ { code: "937", name: "支付宝" }, { code: "942", name: "微信支付" } ] } } })
        tab.model.selectPlan(1)
        tab.model.selectChannel("942")
    }
}
