// The core's binary rule-set format ("SRS"), as its own writer and reader lay it out: a rule
// count and the rules, zlib-compressed; domains as a succinct trie of reversed names, addresses
// as sorted ranges.
#include "rule_set.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <set>
#include <stdexcept>
#include <vector>

namespace devcore {

namespace {

using json = nlohmann::json;

// Three bytes with no terminator, so sizeof gives the header length. The version byte follows at
// index 3 and the zlib stream at index 4.
constexpr char kMagic[] = {'S', 'R', 'S'};
// Caps what inflateAll will hold in memory, because a small file can inflate to a huge one. It is
// tested after each chunk, so the text can pass 64 MiB by one chunk at most.
constexpr std::size_t kInflatedLimit = 64u << 20;

// These values are the bytes stored in the file, so they must not be renumbered. The writer here
// emits the domain, keyword, regex and address items; the reader knows how to step over all of
// them. Final closes a rule and is followed by its invert byte.
enum Item : std::uint8_t {
    QueryType = 0, Network = 1, Domain = 2, DomainKeyword = 3, DomainRegex = 4, SourceIpCidr = 5, IpCidr = 6,
    SourcePort = 7, SourcePortRange = 8, Port = 9, PortRange = 10, ProcessName = 11, ProcessPath = 12,
    PackageName = 13, WifiSsid = 14, WifiBssid = 15, AdGuardDomain = 16, ProcessPathRegex = 17, NetworkType = 18,
    NetworkIsExpensive = 19, NetworkIsConstrained = 20, Final = 0xFF
};

// ---- writing

void putUvarint(std::string &out, std::uint64_t value)
{
    // Seven bits go into each byte, lowest first, with the top bit set while more follow. 300 is
    // written as AC 02: the low seven bits 2C with the top bit set, then 300 >> 7 = 2. The cast
    // drops the bits above the byte.
    while (value >= 0x80) {
        out += static_cast<char>(value | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Most significant byte first; with 8 bytes the shift runs from 56 down to 0. `bytes` must not
// exceed 8.
void putBigEndian(std::string &out, std::uint64_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The length goes first, so a reader can step over the bytes without looking at them: "ab" becomes
// 02 61 62.
void putBytes(std::string &out, const std::string &bytes)
{
    putUvarint(out, bytes.size());
    out += bytes;
}

void putStrings(std::string &out, const std::vector<std::string> &items)
{
    putUvarint(out, items.size());
    for (const std::string &item : items)
        putBytes(out, item);
}

// Reverses a name by characters (UTF-8 sequences stay whole), so that suffixes become prefixes.
std::string reverseName(const std::string &name)
{
    std::string out(name.size(), '\0');
    std::size_t n = 0;
    while (n < name.size()) {
        const auto lead = static_cast<unsigned char>(name[n]);
        // The lead byte gives the length of the sequence, and a stray continuation byte counts as
        // one. The cap on the next line keeps a sequence cut off at the end from reading past the
        // name.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::size_t take = std::min(length, name.size() - n);
        // A character starting at n lands with its end n bytes before the end of the output, its
        // own bytes in order. C3 A9 2E 61 becomes 61 2E C3 A9.
        std::copy_n(name.begin() + static_cast<std::ptrdiff_t>(n), take,
                    out.end() - static_cast<std::ptrdiff_t>(n + take));
        n += take;
    }
    return out;
}

// A false value still grows the vector, so the word count covers trailing zero bits. Index 64 is
// bit 0 of the second word.
void setBit(std::vector<std::uint64_t> &bits, std::size_t index, bool value)
{
    while (index / 64 >= bits.size())
        bits.push_back(0);
    if (value)
        bits[index / 64] |= std::uint64_t{1} << (index % 64);
}

// The domain matcher: a level-order succinct trie over the sorted, reversed keys. A suffix is
// keyed behind a root label ('\n'), or a prefix label ('\r') when it starts with a dot or for
// version 1 readers; a whole domain is keyed as it is.
std::string domainMatcher(const std::vector<std::string> &domains, const std::vector<std::string> &suffixes,
                          bool legacy)
{
    std::vector<std::string> keys;
    // Shared by suffixes and domains, so a domain equal to a listed suffix adds no second key. The
    // trie loop relies on this: with two equal keys, the second would still be in the span after
    // its last character.
    std::set<std::string> seen;
    for (const std::string &suffix : suffixes) {
        if (!seen.insert(suffix).second)
            continue;
        if (suffix.front() == '.') {
            keys.push_back(reverseName("\r" + suffix));
        } else if (legacy) {
            // Version 1 needs two keys for one suffix: "a.com" gives "moc.a" for the name itself
            // and "moc.a.\r" for the names below it. The dotted form also goes into `seen`, so a
            // listed ".a.com" does not repeat it.
            keys.push_back(reverseName(suffix));
            if (seen.insert("." + suffix).second)
                keys.push_back(reverseName("\r." + suffix));
        } else {
            // One key covers both cases here: "a.com" gives "moc.a\n".
            keys.push_back(reverseName("\n" + suffix));
        }
    }
    for (const std::string &domain : domains) {
        if (seen.insert(domain).second)
            keys.push_back(reverseName(domain));
    }
    // The loop below needs this order: keys with a common start become neighbours, and a key that
    // is the start of another comes before it.
    std::sort(keys.begin(), keys.end());

    std::vector<std::uint64_t> leaves, labelBitmap;
    std::string labels;
    struct Span { std::size_t start, end, column; };
    // Each span is a trie node: the keys from start up to end, which agree in their first `column`
    // bytes. The queue is walked in order while children are added at its end, so a node's index
    // is its level-order number. The root needs at least one key, which compileRule ensures by
    // calling with a non-empty list.
    std::vector<Span> queue{{0, keys.size(), 0}};
    std::size_t labelIndex = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // Copied, because the push_back below may move the queue's storage.
        Span span = queue[i];
        // Only the first key of a sorted span without duplicates can end at this column. It marks
        // the node as a leaf and is left out of the children.
        if (span.column == keys[span.start].size()) {
            ++span.start;
            setBit(leaves, i, true);
        }
        // Each run of keys with the same next byte becomes one child.
        for (std::size_t j = span.start; j < span.end;) {
            const std::size_t from = j;
            while (j < span.end && keys[j][span.column] == keys[from][span.column])
                ++j;
            queue.push_back({from, j, span.column + 1});
            labels += keys[from][span.column];
            setBit(labelBitmap, labelIndex++, false);
        }
        // A node is written as one 0 per child and a closing 1. Keys "a" and "ab" give labels
        // "ab", bitmap bits 0 1 0 1 1, and leaf bits at nodes 1 and 2.
        setBit(labelBitmap, labelIndex++, true);
    }

    // The layout is a zero byte, the leaf words, the bitmap words and the labels, each part behind
    // its count. skipTrie steps over the same order, so the two must change together.
    std::string out(1, '\0');
    for (const auto *words : {&leaves, &labelBitmap}) {
        putUvarint(out, words->size());
        for (std::uint64_t word : *words)
            putBigEndian(out, word, 8);
    }
    putBytes(out, labels);
    return out;
}

// Both ends belong to the range. Bytes are in network order from index 0, and an IPv4 range leaves
// the last twelve at zero, so whole arrays can be compared within one family.
struct Range {
    bool v6 = false;
    std::array<unsigned char, 16> from{}, to{};
    std::size_t size() const { return v6 ? 16 : 4; }
};

// Turns an address or prefix into its first and last address. Without a slash the prefix is the
// full width, so from and to are equal.
Range rangeOf(const std::string &text)
{
    const auto slash = text.find('/');
    const std::string address = text.substr(0, slash);
    Range r;
    r.v6 = address.find(':') != std::string::npos;
    if (inet_pton(r.v6 ? AF_INET6 : AF_INET, address.c_str(), r.from.data()) != 1)
        throw std::runtime_error("parse " + text + ": invalid address");
    const int bits = static_cast<int>(r.size()) * 8;
    int prefix = bits;
    if (slash != std::string::npos) {
        try {
            prefix = std::stoi(text.substr(slash + 1));
        } catch (const std::exception &) {
            // Text that is not a number, or does not fit an int, is turned into a value that the
            // range test below rejects.
            prefix = -1;
        }
    }
    if (prefix < 0 || prefix > bits)
        throw std::runtime_error("parse " + text + ": bad prefix length");
    r.to = r.from;
    for (int bit = prefix; bit < bits; ++bit) {
        const auto mask = static_cast<unsigned char>(0x80 >> (bit % 8));
        r.from[bit / 8] &= static_cast<unsigned char>(~mask);
        r.to[bit / 8] |= mask;
    }
    return r;
}

// The range right after `r`'s end, or false when `r` ends at the family's last address.
bool nextAddress(const Range &r, std::array<unsigned char, 16> &next)
{
    next = r.to;
    for (auto n = static_cast<int>(r.size()) - 1; n >= 0; --n) {
        if (++next[n] != 0)
            return true;
    }
    return false;
}

// The address set: sorted ranges (IPv4 first), overlapping and adjacent ones merged.
std::string addressSet(const std::vector<std::string> &cidrs)
{
    std::vector<Range> ranges;
    for (const std::string &cidr : cidrs)
        ranges.push_back(rangeOf(cidr));
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) {
        return a.v6 != b.v6 ? !a.v6 : a.from < b.from;
    });
    std::vector<Range> merged;
    for (const Range &r : ranges) {
        std::array<unsigned char, 16> next{};
        if (!merged.empty() && merged.back().v6 == r.v6
            && (!nextAddress(merged.back(), next) || r.from <= next)) {
            merged.back().to = std::max(merged.back().to, r.to);
            continue;
        }
        merged.push_back(r);
    }
    // skipAddressSet accepts no other first byte. The count that follows is a fixed eight bytes,
    // unlike the varint counts elsewhere.
    std::string out(1, '\1');
    putBigEndian(out, merged.size(), 8);
    for (const Range &r : merged) {
        // The length prefix, 4 or 16, is what tells the families apart in the file.
        putBytes(out, std::string(r.from.begin(), r.from.begin() + static_cast<std::ptrdiff_t>(r.size())));
        putBytes(out, std::string(r.to.begin(), r.to.begin() + static_cast<std::ptrdiff_t>(r.size())));
    }
    return out;
}

// A missing key gives an empty list, which compileRule takes as no such condition. A value that is
// neither a string nor an array of strings throws from the JSON library, and compileRuleSet
// reports it.
std::vector<std::string> listOf(const json &rule, const char *key)
{
    const auto it = rule.find(key);
    if (it == rule.end())
        return {};
    if (it->is_string())
        return {it->get<std::string>()};
    std::vector<std::string> out = it->get<std::vector<std::string>>();
    if (std::any_of(out.begin(), out.end(), [](const std::string &s) { return s.empty(); }))
        throw std::runtime_error(std::string(key) + ": empty item");
    return out;
}

// Writes one rule as a type byte, its items, Final and the invert flag. An unknown field is an
// error, because dropping a condition would silently make the rule match more.
std::string compileRule(const json &rule, std::uint8_t version)
{
    static const std::set<std::string> known{"domain", "domain_suffix", "domain_keyword", "domain_regex", "ip_cidr",
                                             "invert"};
    for (auto it = rule.begin(); it != rule.end(); ++it) {
        if (!known.count(it.key()))
            throw std::runtime_error("json: unknown field \"" + it.key() + "\"");
    }
    // The zero is the type byte that readRule takes for a plain rule. It also makes a size of 1
    // mean that no item was written.
    std::string out(1, '\0');
    const auto domains = listOf(rule, "domain");
    const auto suffixes = listOf(rule, "domain_suffix");
    // Both lists go into one trie under a single item.
    if (!domains.empty() || !suffixes.empty()) {
        out += static_cast<char>(Domain);
        out += domainMatcher(domains, suffixes, version == 1);
    }
    for (auto [item, key] : {std::pair{DomainKeyword, "domain_keyword"}, std::pair{DomainRegex, "domain_regex"}}) {
        if (const auto values = listOf(rule, key); !values.empty()) {
            out += static_cast<char>(item);
            putStrings(out, values);
        }
    }
    if (const auto cidrs = listOf(rule, "ip_cidr"); !cidrs.empty()) {
        out += static_cast<char>(IpCidr);
        out += addressSet(cidrs);
    }
    // "invert" alone is not a condition, so a rule with nothing else is refused.
    if (out.size() == 1)
        throw std::runtime_error("missing conditions");
    out += static_cast<char>(Final);
    out += static_cast<char>(rule.value("invert", false) ? 1 : 0);
    return out;
}

// ---- reading

struct Cursor {
    // A reference, so the string must outlive the cursor; readRuleSet keeps it in a local. `at`
    // never passes the end, and skip's subtraction depends on that.
    const std::string &data;
    std::size_t at = 0;

    std::uint8_t byte()
    {
        // Data that is empty from the start is told apart from data that breaks off later.
        if (at >= data.size())
            throw std::runtime_error(at == 0 ? "EOF" : "unexpected EOF");
        return static_cast<std::uint8_t>(data[at++]);
    }
    // Undoes putUvarint: AC 02 gives 0x2C + (2 << 7) = 300. Ten bytes are read at most; if the
    // tenth still asks for more, the value is refused.
    std::uint64_t uvarint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            value |= std::uint64_t{b & 0x7Fu} << shift;
            if (b < 0x80)
                return value;
        }
        throw std::runtime_error("binary: varint overflows a 64-bit integer");
    }
    std::uint64_t bigEndian(int bytes)
    {
        std::uint64_t value = 0;
        for (int n = 0; n < bytes; ++n)
            value = (value << 8) | byte();
        return value;
    }
    void skip(std::uint64_t count)
    {
        // Compared with what is left instead of adding to `at`, as a huge count could wrap the sum
        // around.
        if (count > data.size() - at)
            throw std::runtime_error("unexpected EOF");
        at += count;
    }
    void skipList(std::uint64_t itemBytes) { skip(uvarint() * itemBytes); }
    void skipStrings()
    {
        for (std::uint64_t n = uvarint(); n > 0; --n)
            skip(uvarint());
    }
    // Follows domainMatcher's layout and checks that the parts fit in the data, not that they form
    // a usable trie.
    void skipTrie()
    {
        byte();
        skipList(8);
        skipList(8);
        skip(uvarint());
    }
    void skipAddressSet()
    {
        if (byte() != 1)
            throw std::runtime_error("invalid argument");
        // A count far too large still ends, because each length takes at least one byte and the
        // data runs out.
        for (std::uint64_t n = bigEndian(8); n > 0; --n) {
            skip(uvarint());
            skip(uvarint());
        }
    }
};

void readRule(Cursor &in);

// Steps over a rule's items in whatever order they come, until Final. Their lengths are checked,
// but their values are not interpreted.
void readDefaultRule(Cursor &in)
{
    // Kept for the error text; 0 until a first item has been read.
    int last = 0;
    for (;;) {
        const std::uint8_t item = in.byte();
        switch (item) {
        case QueryType: case SourcePort: case Port: in.skipList(2); break;
        case NetworkType: in.skipList(1); break;
        case Domain: case AdGuardDomain: in.skipTrie(); break;
        case SourceIpCidr: case IpCidr: in.skipAddressSet(); break;
        // These two have no payload: the item byte is the whole condition.
        case NetworkIsExpensive: case NetworkIsConstrained: break;
        case Network: case DomainKeyword: case DomainRegex: case SourcePortRange: case PortRange: case ProcessName:
        case ProcessPath: case PackageName: case WifiSsid: case WifiBssid: case ProcessPathRegex:
            in.skipStrings();
            break;
        case Final: in.byte(); return;
        // An unknown item's length cannot be known, so reading cannot go on past it.
        default:
            throw std::runtime_error("unknown rule item type: " + std::to_string(item) + ", last type: "
                                     + std::to_string(last));
        }
        last = item;
    }
}

// Type 0 is a plain rule. Type 1 is a logical one: a mode byte, a count, that many nested rules
// and an invert byte. The writer in this file emits only type 0.
void readRule(Cursor &in)
{
    const std::uint8_t type = in.byte();
    if (type == 0)
        return readDefaultRule(in);
    if (type != 1)
        throw std::runtime_error("unknown rule type: " + std::to_string(type));
    if (in.byte() > 1)
        throw std::runtime_error("unknown logical mode");
    for (std::uint64_t n = in.uvarint(); n > 0; --n)
        readRule(in);
    in.byte();
}

// The zlib stream after the header, inflated; throws with the reader's error text.
std::string inflateAll(const std::string &compressed)
{
    if (compressed.empty())
        throw std::runtime_error("EOF");
    if (compressed.size() < 2)
        throw std::runtime_error("unexpected EOF");
    // The header as the core's zlib reader checks it: deflate, a window it knows, a valid check.
    const auto cmf = static_cast<unsigned char>(compressed[0]);
    const auto flg = static_cast<unsigned char>(compressed[1]);
    // The two bytes taken as one number must divide by 31. 78 DA passes: the low half of 78 is 8,
    // the high half is 7, and 0x78DA is 30938 = 31 * 998.
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0)
        throw std::runtime_error("zlib: invalid header");
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::runtime_error("zlib: init failed");
    // zlib's input pointer may be declared non-const, but inflate does not write through it.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    std::string error;
    char chunk[16384];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        const int status = inflate(&z, Z_NO_FLUSH);
        // Appended before the status is looked at, because the call that reports the end of the
        // stream can also deliver its last bytes.
        out.append(chunk, sizeof chunk - z.avail_out);
        if (status == Z_STREAM_END)
            break;
        // No progress with no input left means that the stream was cut short.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            error = "unexpected EOF";
        else if (status != Z_OK)
            error = "flate: corrupt input";
        else if (out.size() > kInflatedLimit)
            error = "rule set too large";
        // Errors are collected and thrown after inflateEnd, so that zlib's state is freed on the
        // failing paths of this loop too.
        if (!error.empty())
            break;
    }
    inflateEnd(&z);
    if (!error.empty())
        throw std::runtime_error(error);
    return out;
}

} // namespace

// Exceptions from parsing, the rules and compression all end up here as false and a message.
// `binary` is assigned only after every step has succeeded.
bool compileRuleSet(const std::string &sourceText, std::string &binary, std::string &error)
{
    try {
        const json source = json::parse(sourceText);
        const int version = source.at("version").get<int>();
        if (version < 1 || version > kRuleSetVersion)
            throw std::runtime_error("unknown rule-set version: " + std::to_string(version));
        const json &rules = source.at("rules");
        std::string payload;
        putUvarint(payload, rules.size());
        for (std::size_t n = 0; n < rules.size(); ++n) {
            try {
                payload += compileRule(rules[n], static_cast<std::uint8_t>(version));
            } catch (const std::exception &e) {
                // Adds the rule's index, so a bad prefix in the third rule is reported under
                // "rules[2]: ".
                throw std::runtime_error("rules[" + std::to_string(n) + "]: " + e.what());
            }
        }
        // compressBound gives the worst case for the buffer. compress2 then replaces `size` with
        // the bytes actually written, and the string is cut to that.
        uLongf size = compressBound(payload.size());
        std::string compressed(size, '\0');
        if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                      reinterpret_cast<const Bytef *>(payload.data()), payload.size(), Z_BEST_COMPRESSION) != Z_OK)
            throw std::runtime_error("compress failed");
        compressed.resize(size);
        // The version stays outside the compressed part, so readRuleSet can refuse a newer file
        // before inflating it.
        binary = std::string(kMagic, sizeof kMagic) + static_cast<char>(version) + compressed;
        return true;
    } catch (const std::exception &e) {
        error = e.what();
        return false;
    }
}

// Returns an empty string when the file can be read, otherwise the error text. Exceptions do not
// stand for bad data to the caller: they are turned into that text here.
std::string readRuleSet(const std::string &binary)
{
    try {
        if (binary.empty())
            return "EOF";
        if (binary.size() < sizeof kMagic)
            return "unexpected EOF";
        if (binary.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
            return "invalid sing-box rule-set file";
        if (binary.size() == sizeof kMagic)
            return "EOF";
        const auto version = static_cast<std::uint8_t>(binary[sizeof kMagic]);
        if (version > kRuleSetVersion)
            return "unsupported version: " + std::to_string(version);
        // At least four bytes are present by now, so substr is valid. It may be empty, which
        // inflateAll reports as "EOF".
        const std::string rules = inflateAll(binary.substr(sizeof kMagic + 1));
        Cursor in{rules};
        const std::uint64_t count = in.uvarint();
        // Reading stops after `count` rules, and bytes after the last one are not looked at. A
        // count larger than the data holds fails in readRule, under the index of the first absent
        // rule.
        for (std::uint64_t n = 0; n < count; ++n) {
            try {
                readRule(in);
            } catch (const std::exception &e) {
                return "read rule[" + std::to_string(n) + "]: " + e.what();
            }
        }
        return {};
    } catch (const std::exception &e) {
        return e.what();
    }
}

} // namespace devcore
