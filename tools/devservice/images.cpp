#include "images.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

namespace torvel::devservice {

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void put32(std::string &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void chunk(std::string &out, const char *type, const std::string &data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

// RGBA image, 8 bits per channel, no interlace.
std::string encodePng(int w, int h, const std::string &rgba)
{
    std::string raw;
    raw.reserve(static_cast<std::size_t>(h) * (w * 4 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back('\0');
        raw.append(rgba, static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::string z(zlen, '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &zlen, reinterpret_cast<const Bytef *>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    z.resize(zlen);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

void setPixel(std::string &rgba, int w, int x, int y, Rgb c, double alpha)
{
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    auto clamp = [](double v) { return static_cast<char>(static_cast<unsigned char>(std::lround(std::fmin(255.0, std::fmax(0.0, v))))); };
    rgba[i] = clamp(c.r);
    rgba[i + 1] = clamp(c.g);
    rgba[i + 2] = clamp(c.b);
    rgba[i + 3] = clamp(alpha * 255.0);
}

// A diagonal gradient with a few soft light circles: enough to look like a promotion banner.
std::string banner(Rgb from, Rgb to)
{
    const int w = 640, h = 184;
    std::string rgba(static_cast<std::size_t>(w) * h * 4, '\0');
    const struct {
        double x, y, r;
    } circles[] = {{540, 30, 120}, {610, 170, 70}, {420, 200, 60}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb c = mix(from, to, (x / double(w)) * 0.75 + (y / double(h)) * 0.25);
            for (const auto &ci : circles) {
                const double d = std::hypot(x - ci.x, y - ci.y);
                if (d < ci.r)
                    c = mix(c, {255, 255, 255}, 0.12 * (1.0 - d / ci.r));
            }
            setPixel(rgba, w, x, y, c, 1.0);
        }
    }
    return encodePng(w, h, rgba);
}

// A rounded tile with a light ring: the icon grid shows it in a 38-pixel square.
std::string icon(Rgb from, Rgb to)
{
    const int s = 96;
    std::string rgba(static_cast<std::size_t>(s) * s * 4, '\0');
    const double radius = 22, half = s / 2.0;
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            const double dx = std::fmax(std::fabs(x + 0.5 - half) - (half - radius), 0.0);
            const double dy = std::fmax(std::fabs(y + 0.5 - half) - (half - radius), 0.0);
            const double outside = std::hypot(dx, dy) - radius;
            const double alpha = std::fmin(1.0, std::fmax(0.0, 0.5 - outside));
            Rgb c = mix(from, to, (x + y) / double(2 * s));
            const double ring = std::fabs(std::hypot(x - half, y - half) - 22.0);
            if (ring < 5.0)
                c = mix(c, {255, 255, 255}, 0.85 * (1.0 - ring / 5.0));
            setPixel(rgba, s, x, y, c, alpha);
        }
    }
    return encodePng(s, s, rgba);
}

const char *kLogoSvg = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#7C3AED"/><stop offset="1" stop-color="#2563EB"/></linearGradient></defs>
<rect width="96" height="96" rx="22" fill="url(#g)"/>
<path d="M26 30h44v10H53v32H43V40H26z" fill="#fff"/>
</svg>
)SVG";

std::map<std::string, StaticAsset> buildAssets()
{
    const Rgb violet {124, 58, 237}, blue {37, 99, 235}, teal {13, 148, 136}, amber {217, 119, 6}, pink {219, 39, 119},
        green {16, 185, 129};
    std::map<std::string, StaticAsset> m;
    m["banner-yearly.png"] = {"image/png", banner(violet, blue)};
    m["banner-invite.png"] = {"image/png", banner(teal, blue)};
    m["banner-nodes.png"] = {"image/png", banner(pink, amber)};
    m["icon-wallet.png"] = {"image/png", icon(violet, blue)};
    m["icon-globe.png"] = {"image/png", icon(teal, green)};
    m["icon-tv.png"] = {"image/png", icon(pink, violet)};
    m["icon-game.png"] = {"image/png", icon(amber, pink)};
    m["logo.svg"] = {"image/svg+xml", kLogoSvg};
    return m;
}

} // namespace

std::optional<StaticAsset> staticAsset(const std::string &name)
{
    static std::once_flag once;
    static std::map<std::string, StaticAsset> assets;
    std::call_once(once, [] { assets = buildAssets(); });
    const auto it = assets.find(name);
    if (it == assets.end())
        return std::nullopt;
    return it->second;
}

} // namespace torvel::devservice
