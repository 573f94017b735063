#include "demo_content.h"

namespace torvel::devservice {

const char *demoConfigText()
{
    return R"JSON({
  "version": 3,
  "updated_at": "2026-12-01T08:00:00Z",
  "ttl_seconds": 300,
  "sections": {
    "app": { "name": "TorvelVPN" },
    "entry": { "show_invite": true },
    "plans": [
      { "code": "monthly", "name": "月卡", "price_cents": 3000, "currency": "CNY", "unit": "月",
        "duration_days": 30, "device_limit": 3, "quota_bytes": 107374182400,
        "perks": ["每月 100 GB 高速流量", "3 台设备同时在线", "全球 30+ 节点", "流媒体解锁"] },
      { "code": "quarterly", "name": "季卡", "price_cents": 8100, "currency": "CNY", "unit": "季",
        "duration_days": 90, "device_limit": 5, "quota_bytes": 214748364800,
        "perks": ["每月 200 GB 高速流量", "5 台设备同时在线", "全球 30+ 节点", "流媒体全解锁"] },
      { "code": "yearly", "name": "年卡", "price_cents": 27000, "currency": "CNY", "unit": "年",
        "duration_days": 365, "device_limit": 8, "quota_bytes": 0,
        "note": "365 天 · 不限流量 · 最多 8 台设备",
        "perks": ["不限速不限量", "8 台设备同时在线", "全球 30+ 节点", "专属客服通道"] }
    ],
    "pay": {
      "enabled": true,
      "channels": [
        { "code": "937", "name": "支付宝" },
        { "code": "942", "name": "微信支付" }
      ]
    },
    "referral": {
      "enabled": true,
      "first_order_rate": 20,
      "renew_rate": 10,
      "settle_day": 12,
      "min_withdraw_cents": 10000,
      "reward_hours": 72
    },
    "welfare": {
      "enabled": true,
      "title": "福利",
      "subtitle": "会员专享活动，每周更新",
      "banners": [
        { "title": "年卡限时 8 折", "subtitle": "365 天不限流量，折合每月 ¥22.5", "image": "${BASE_URL}/static/banner-yearly.png",
          "url": "app://plans", "badge": "限时" },
        { "title": "邀请好友各得 3 天会员", "subtitle": "好友注册填写邀请码即可到账", "image": "${BASE_URL}/static/banner-invite.png",
          "url": "app://invite", "badge": "新" },
        { "title": "新加坡、美西节点上线", "subtitle": "晚高峰更稳定", "image": "${BASE_URL}/static/banner-nodes.png",
          "url": "${BASE_URL}/promo/new-nodes" }
      ],
      "icons": [
        { "title": "充值优惠", "icon": "wallet", "image": "${BASE_URL}/static/icon-wallet.png", "url": "app://plans" },
        { "title": "全球加速", "icon": "globe", "image": "${BASE_URL}/static/icon-globe.png", "url": "${BASE_URL}/promo/global" },
        { "title": "影视专区", "icon": "tv", "image": "${BASE_URL}/static/icon-tv.png", "url": "${BASE_URL}/promo/streaming" },
        { "title": "游戏加速", "icon": "game", "image": "${BASE_URL}/static/icon-game.png", "url": "${BASE_URL}/promo/gaming" },
        { "title": "设备管理", "icon": "build", "url": "app://devices" },
        { "title": "在线客服", "icon": "support", "url": "app://support" },
        { "title": "使用教程", "icon": "doc", "url": "${BASE_URL}/promo/guide" },
        { "title": "会员商城", "icon": "store", "url": "${BASE_URL}/promo/store" }
      ],
      "links": [
        { "title": "邀请好友赚佣金", "subtitle": "首单返 20%，续费返 10%", "icon": "gift", "url": "app://invite" },
        { "title": "常见问题", "subtitle": "连接、支付与账号", "icon": "doc", "url": "${BASE_URL}/promo/faq" },
        { "title": "提交工单", "subtitle": "客服 24 小时内回复", "icon": "support", "url": "app://support" }
      ]
    },
    "ads": {
      "home_banner": {
        "enabled": true,
        "renderer": "banner",
        "fallback": "none",
        "items": [
          { "id": "ad-yearly", "title": "年卡限时 8 折", "subtitle": "365 天不限流量，8 台设备同时在线，活动截止本月底",
            "bg_color": "#7C3AED", "icon_url": "${BASE_URL}/static/logo.svg", "imp_id": "imp-demo-1",
            "landing": { "type": "url", "url": "${BASE_URL}/promo/yearly" } }
        ]
      }
    },
    "texts": {
      "ad_disclosure_label": "广告",
      "empty_nodes_title": "还没有可用节点",
      "terms_url": "${BASE_URL}/legal/terms",
      "privacy_url": "${BASE_URL}/legal/privacy",
      "announcement": "新加坡与美国西海岸节点已上线，年卡限时 8 折，邀请好友双方各得 3 天会员。"
    }
  }
})JSON";
}

std::string legalPage(const std::string &name)
{
    std::string title;
    std::string body;
    if (name == "terms") {
        title = "TorvelVPN 用户协议";
        body = "<p>欢迎使用 TorvelVPN。使用本服务即表示你同意本协议。</p>"
               "<h2>1. 服务内容</h2><p>TorvelVPN 提供网络加速服务，仅用于合法合规的用途。</p>"
               "<h2>2. 账号</h2><p>请妥善保管账号与密码；同一账号的在线设备数以所购套餐为准。</p>"
               "<h2>3. 付费与退款</h2><p>套餐购买后立即生效，未使用的流量不折现。</p>"
               "<h2>4. 禁止行为</h2><p>不得利用本服务从事任何违反法律法规的活动。</p>";
    } else if (name == "privacy") {
        title = "TorvelVPN 隐私政策";
        body = "<p>我们只收集提供服务所必需的信息。</p>"
               "<h2>1. 我们保存什么</h2><p>邮箱与密码哈希（PBKDF2-SHA256）、订单与月度流量汇总。</p>"
               "<h2>2. 我们不保存什么</h2><p>不采集手机号、通讯录、位置与剪贴板，不记录访问内容。</p>"
               "<h2>3. 诊断日志</h2><p>你主动导出的诊断日志不含账号密码，只在你发给客服时才会离开你的电脑。</p>";
    } else {
        return {};
    }
    return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title
        + "</title><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
          "<body style=\"font-family:sans-serif;max-width:640px;margin:40px auto;padding:0 16px;line-height:1.6\">"
          "<h1>" + title + "</h1>" + body + "</body></html>";
}

Json demoNodes()
{
    return Json::parse(R"JSON([
  { "code": "hk-01", "name": "香港 01", "region": "HK", "description": "香港 BGP · 低延迟", "protocols": ["vless-reality", "hysteria2"], "load": 32, "rtt_ms": 38 },
  { "code": "hk-02", "name": "香港 02", "region": "HK", "description": "香港 IPLC 专线", "protocols": ["vless-reality", "wireguard"], "load": 71, "rtt_ms": 41 },
  { "code": "jp-01", "name": "东京 01", "region": "JP", "description": "东京 · 流媒体解锁", "protocols": ["vless-reality", "hysteria2", "wireguard"], "load": 48, "rtt_ms": 62 },
  { "code": "jp-02", "name": "大阪 01", "region": "JP", "description": "", "protocols": ["hysteria2"], "load": 12, "rtt_ms": 70 },
  { "code": "sg-01", "name": "新加坡 01", "region": "SG", "description": "新加坡 · 新上线", "protocols": ["vless-reality", "hysteria2"], "load": 37, "rtt_ms": 85 },
  { "code": "tw-01", "name": "台北 01", "region": "TW", "description": "台湾 HiNet", "protocols": ["vless-reality"], "load": 88, "rtt_ms": 55 },
  { "code": "us-01", "name": "洛杉矶 01", "region": "US", "description": "美国西海岸 · 晚高峰稳定", "protocols": ["vless-reality", "wireguard"], "load": 55, "rtt_ms": 162 },
  { "code": "de-01", "name": "法兰克福 01", "region": "DE", "description": "德国 · 维护中", "protocols": ["vless-reality"], "load": 95, "rtt_ms": 231, "closed": true }
])JSON");
}

void substituteBaseUrl(Json &value, const std::string &baseUrl)
{
    static const std::string marker = "${BASE_URL}";
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        for (std::size_t pos = s.find(marker); pos != std::string::npos; pos = s.find(marker, pos + baseUrl.size()))
            s.replace(pos, marker.size(), baseUrl);
        value = s;
    } else if (value.is_structured()) {
        for (auto &child : value)
            substituteBaseUrl(child, baseUrl);
    }
}

} // namespace torvel::devservice
