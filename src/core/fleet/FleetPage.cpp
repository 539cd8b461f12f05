/*
 * Builds the whole fleet page as UTF-8 bytes from a FleetView, laying out text first and fitting
 * pictures into the space that text leaves. Machines are copied and sorted into page order, with
 * those needing a person first and then the rest by group and host. Each machine becomes a Card
 * whose text before and after its picture is already encoded, and a parallel list of openings
 * holds the section headings. Once the head, every card's text and the tail are known, the
 * pictures share what remains of options.largest. The calm cards' pictures are shrunk when not all
 * would fit, and later cards drop theirs once the budget runs out. Every text from a report or
 * sheet reaches the markup through html().
 */
#include "core/fleet/FleetPage.h"

#include "core/imaging/JpegEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>

namespace fleet {

namespace {

// Every text that came from a report or a sheet goes through here on its way into the page.
QString html(const QString& text)
{
    // printable() runs first and its result is then escaped for HTML, so whatever it leaves
    // arrives in the page as text and not as markup.
    return printable(text).toHtmlEscaped();
}

// Every piece of the page is UTF-8, matching the charset the head declares, and these byte sizes
// are what the picture budget counts.
QByteArray bytesOf(const QString& text)
{
    return text.toUtf8();
}

// A thumbnail bigger than this is no thumbnail: it is not decoded at all.
constexpr int kLargestThumbnailSide = 4096;

// The report's thumbnail decoded as the JPEG it must be and scaled to a card, so that nothing but
// a picture of known size reaches the page. Null when the bytes are no picture.
QImage pagePicture(const QByteArray& jpeg)
{
    // Bytes that do not begin with the marker every JPEG starts with are refused before any
    // decoder sees them.
    if (!jpeg.startsWith("\xff\xd8\xff")) {
        return {};
    }
    QBuffer in;
    in.setData(jpeg);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in, "jpeg");
    // The size comes from the image header where the reader supports it, so an oversized picture
    // is refused before its pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestThumbnailSide || size.height() > kLargestThumbnailSide) {
        return {};
    }
    // A portrait screen's picture as tall as a landscape one is wide, so that every card is as big.
    reader.setScaledSize(size.scaled(QSize(kPageThumbnailWidth, kPageThumbnailWidth), Qt::KeepAspectRatio)
                             .boundedTo(size)
                             .expandedTo(QSize(1, 1)));
    // Scaling traces: a 1920x1080 picture fits the 160x160 box as 160x90; a 100x200 one becomes
    // 80x160; a 100x50 one would grow to 160x80, but boundedTo keeps it at 100x50. expandedTo
    // keeps each side at least 1.
    const QImage image = reader.read();
    // A failed read gives a null image, which the caller treats as no picture; a good one is
    // converted to RGB32 so every picture reaches the encoder in one format.
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
}

// Host names as people number them: "展示机2" before "展示机12".
bool naturalLess(const QString& a, const QString& b)
{
    // Both names are walked together. Runs of digits compare by numeric value and other characters
    // compare by UTF-16 code unit. For "展示机2" against "展示机12", the prefixes match, then the runs
    // "2" and "12" have trimmed lengths 1 and 2, so the result is true.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && a[ie].isDigit()) {
                ++ie;
            }
            while (je < b.size() && b[je].isDigit()) {
                ++je;
            }
            const QStringView na = QStringView(a).mid(i, ie - i);
            const QStringView nb = QStringView(b).mid(j, je - j);
            // Leading zeros aside, a longer number is a larger one.
            const auto trimmed = [](QStringView n) {
                qsizetype k = 0;
                // The k + 1 bound keeps the last digit, so "000" trims to "0" and not to an empty
                // view.
                while (k + 1 < n.size() && n[k] == u'0') {
                    ++k;
                }
                return n.mid(k);
            };
            const QStringView ta = trimmed(na);
            const QStringView tb = trimmed(nb);
            if (ta.size() != tb.size()) {
                return ta.size() < tb.size();
            }
            // The trimmed runs have the same length here, so comparing their digits as text gives
            // the numeric order.
            if (const int c = ta.compare(tb); c != 0) {
                return c < 0;
            }
            // Numbers equal in value but not in leading zeros, such as "07" and "7", count as
            // equal here. Each index then moves past its own run.
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // Once one name runs out, the one with less left over sorts first, so a prefix precedes its
    // longer forms. Names that end together return false both ways.
    return a.size() - i < b.size() - j;
}

// Gives stable_sort a strict ordering. Machines needing a person come first, then those with a
// group ahead of the ungrouped, then group and host in natural order, and finally the report file
// name to separate the rest.
bool pageOrder(const Machine& a, const Machine& b)
{
    const bool personA = needsPerson(a.state);
    const bool personB = needsPerson(b.state);
    if (personA != personB) {
        return personA;
    }
    // A machine of no group after the groups.
    if (a.group.isEmpty() != b.group.isEmpty()) {
        return !a.group.isEmpty();
    }
    if (a.group != b.group) {
        return naturalLess(a.group, b.group);
    }
    if (a.host != b.host) {
        return naturalLess(a.host, b.host);
    }
    return a.reportFile < b.reportFile;
}

// The order used for the state chips, the summary table's columns and the legend.
constexpr std::array kStates{State::Stale,   State::Failed,  State::Mismatch, State::Lost,
                             State::Damaged, State::Pending, State::Shown,    State::Resting};

// The legend's explanation for each state; the empty string after the switch covers a value
// outside the enumerators.
QString stateMeaning(State state)
{
    switch (state) {
    case State::Shown:
        return QStringLiteral("显示的是表格里现在的那一行。");
    case State::Pending:
        return QStringLiteral("表格改过了，展示机还在它的读取间隔内，到时会自己换上。");
    case State::Stale:
        return QStringLiteral("表格改过已超过两个读取间隔，展示机还没换上：去看看它是否开着、能否读到表格。");
    case State::Failed:
        return QStringLiteral("展示机试过，没能换上壁纸；原因在说明里。");
    case State::Mismatch:
        return QStringLiteral("画出的货签和这台机器的配置不一样：核对表格里的行或这台机器。");
    case State::Lost:
        return QStringLiteral("营业时间里超过两个读取间隔没有报告：可能关机、断网或 follow 停了。");
    case State::Resting:
        return QStringLiteral("营业时间以外，没有报告也不算失联。");
    case State::Damaged:
        return QStringLiteral("报告文件读不了（不完整、太大或不是报告），列出文件名。");
    }
    return {};
}

// "09:30" today, "12月3日 15:00" this year, with how long ago.
QString timeText(const QDateTime& when, const QDateTime& now)
{
    // A machine with no valid report time reads "没有报告" instead of a time.
    if (!when.isValid()) {
        return QStringLiteral("没有报告");
    }
    QString text;
    // Example: when 09:30 and now 11:05 on the same day give "09:30（1 小时前）", because 95 minutes
    // divided by 60 is 1. Ages up to 47 hours are shown in hours; 50 hours shows as "2 天前".
    if (now.isValid() && when.date() == now.date()) {
        text = when.toString(QStringLiteral("HH:mm"));
    } else if (now.isValid() && when.date().year() == now.date().year()) {
        text = when.toString(QStringLiteral("M月d日 HH:mm"));
    } else {
        text = when.toString(QStringLiteral("yyyy年M月d日 HH:mm"));
    }
    // A report time later than now, with clocks apart, gets no age, since its minutes would be
    // negative.
    if (now.isValid() && when <= now) {
        const qint64 minutes = when.secsTo(now) / 60;
        if (minutes < 1) {
            text += QStringLiteral("（刚刚）");
        } else if (minutes < 60) {
            text += QStringLiteral("（%1 分钟前）").arg(minutes);
        } else if (minutes < 48 * 60) {
            text += QStringLiteral("（%1 小时前）").arg(minutes / 60);
        } else {
            text += QStringLiteral("（%1 天前）").arg(minutes / (24 * 60));
        }
    }
    return text;
}

// The ungrouped show the fixed label; other names are made printable but not escaped, so each
// caller applies toHtmlEscaped itself.
QString groupName(const QString& group)
{
    return group.isEmpty() ? QStringLiteral("未分组") : printable(group);
}

// Inlined in the page's own style element, the only kind of style the page's policy allows. Each
// state's class sets --state, which the chip dot, the badge and the card's left border all read.
constexpr QLatin1StringView kStyle(R"(
:root{color-scheme:light;--ink:#1d2329;--soft:#5f6b76;--line:#dde3e8;--card:#fff;--back:#f3f5f7}
*{box-sizing:border-box}
body{margin:0;background:var(--back);color:var(--ink);font:15px/1.55 system-ui,-apple-system,"PingFang SC","Noto Sans CJK SC","Source Han Sans SC","Microsoft YaHei",sans-serif}
header,main{max-width:1280px;margin:0 auto;padding:12px 14px}
header{padding-top:18px}
h1{font-size:22px;margin:0 0 2px}
h2{font-size:18px;margin:22px 0 10px}
.at{color:var(--soft);margin:0 0 10px}
.chips{display:flex;flex-wrap:wrap;gap:6px;margin:0 0 12px;padding:0;list-style:none}
.chips li{padding:3px 10px;border-radius:999px;background:var(--card);border:1px solid var(--line)}
.chips li.s::before{content:"";display:inline-block;width:10px;height:10px;border-radius:50%;background:var(--state);margin-right:6px}
.chips b{font-size:16px;margin-left:4px}
nav{display:flex;flex-wrap:wrap;gap:4px 14px;margin:4px 0 0}
nav a{color:#0b5cad;text-decoration:none}
.problem{background:#fff3f0;border:1px solid #f1b7a8;border-radius:8px;padding:8px 12px}
.wide{overflow-x:auto}
table{border-collapse:collapse;background:var(--card);min-width:100%}
th,td{border-bottom:1px solid var(--line);padding:5px 9px;text-align:left;white-space:nowrap}
td.n,th.n{text-align:right}
.cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(330px,1fr));gap:10px}
.m{display:flex;gap:10px;background:var(--card);border:1px solid var(--line);border-left:6px solid var(--state);border-radius:8px;padding:9px;min-width:0}
.pic{flex:0 0 auto;width:120px;height:120px;display:flex;align-items:center;justify-content:center;background:#eef1f4;border-radius:4px;overflow:hidden;color:var(--soft);font-size:12px;text-align:center;padding:4px}
.pic img{width:auto;height:auto;max-width:100%;max-height:100%;display:block}
.body{min-width:0;flex:1}
.m h3{font-size:16px;margin:0;overflow-wrap:anywhere}
.badge{display:inline-block;font-size:13px;font-weight:600;color:#fff;background:var(--state);border-radius:4px;padding:0 6px;margin-right:6px;vertical-align:1px}
.m p{margin:2px 0;overflow-wrap:anywhere}
.goods b{color:#c0261b;margin-left:6px}
.detail{font-weight:600}
.meta,.note{color:var(--soft);font-size:13px}
.shown{--state:#2e8b57}.pending{--state:#c98a00}.stale{--state:#d9480f}.failed{--state:#c92a2a}
.mismatch{--state:#a61e4d}.lost{--state:#6b3fa0}.resting{--state:#868e96}.damaged{--state:#495057}
dl{display:grid;grid-template-columns:max-content 1fr;gap:6px 12px;background:var(--card);padding:10px 12px;border-radius:8px;border:1px solid var(--line)}
dt .badge{margin:0}dd{margin:0}
ul.plain{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:8px 12px 8px 28px}
@media (max-width:520px){.cards{grid-template-columns:1fr}.pic{width:96px;height:96px}body{font-size:14px}}
)");

// A card's text is split around its picture so the picture can be chosen last, once the text size
// of the whole page is known. picture holds JPEG bytes and is empty where the report had none or
// it would not decode; pictureSize gives the width and height written into the img tag.
struct Card {
    QByteArray before; // up to the picture
    QByteArray after;  // from the picture on
    QByteArray picture;
    QSize pictureSize;
    QString host;
    int screens = 0;
    bool thumbnailGiven = false;
};

// A picture a few centimetres wide on a phone: its prices stay legible at this quality. Where a
// large fleet's pictures would not all fit, those needing no one are made smaller: still enough to
// tell one card from another.
constexpr int kPictureQuality = 70;
// The small size still fits inside the 112-pixel content area of the 120-pixel picture box the
// stylesheet gives a card.
constexpr int kSmallPictureSide = 96;
constexpr int kSmallPictureQuality = 55;

// Only the report's first picture is drawn; screens counts all of them, for the note under the
// card.
Card makeCard(const Machine& machine, const QDateTime& now)
{
    Card card;
    card.host = machine.host;
    QString text =
        QStringLiteral("<article class=\"m %1\"><div class=\"pic\">").arg(stateCode(machine.state));
    card.before = bytesOf(text);

    const std::optional<follow::MachineReport>& report = machine.report;
    if (report && !report->pictures.isEmpty()) {
        const QImage picture = pagePicture(report->pictures.front().thumbnail);
        // A thumbnail that will not decode leaves picture empty. thumbnailGiven then tells whether
        // the report carried any bytes, so the card can say the thumbnail is broken rather than
        // missing.
        card.picture = picture.isNull() ? QByteArray() : imaging::jpegBytes(picture, kPictureQuality);
        card.pictureSize = picture.size();
        card.screens = int(report->pictures.size());
        card.thumbnailGiven = !report->pictures.front().thumbnail.isEmpty();
    }

    text = QStringLiteral("</div><div class=\"body\"><h3><span class=\"badge\">%1</span>%2</h3>")
               .arg(stateName(machine.state), html(machine.host));
    const QString shownProduct = report ? report->status.product : QString();
    const QString shownPrice = report ? report->status.price : QString();
    // Product and price are taken as a pair: the report's when it names a product, otherwise the
    // sheet's. Example: a report with no product but price "9.9" shows the sheet's product and the
    // sheet's price, never a mix of the two.
    const QString product = shownProduct.isEmpty() ? machine.sheetProduct : shownProduct;
    const QString price = shownProduct.isEmpty() ? machine.sheetPrice : shownPrice;
    if (!product.isEmpty() || !price.isEmpty()) {
        text += QStringLiteral("<p class=\"goods\">%1<b>%2</b></p>").arg(html(product), html(price));
    }
    // The note with the sheet's current goods appears only when the report names a product, the
    // sheet has something for this machine, and either the product or the price differs.
    const bool sheetDiffers = !shownProduct.isEmpty() &&
                              (!machine.sheetProduct.isEmpty() || !machine.sheetPrice.isEmpty()) &&
                              (machine.sheetProduct != shownProduct || machine.sheetPrice != shownPrice);
    if (sheetDiffers) {
        text += QStringLiteral("<p class=\"note\">表格现在：%1 %2</p>")
                    .arg(html(machine.sheetProduct), html(machine.sheetPrice));
    }
    if (!machine.detail.isEmpty()) {
        text += QStringLiteral("<p class=\"detail\">%1</p>").arg(html(machine.detail));
    }
    QStringList meta;
    if (!machine.group.isEmpty()) {
        meta << html(machine.group);
    }
    // A row number of 0 or less means no row of the sheet belongs to this machine, so none is
    // shown.
    if (machine.sheetRow > 0) {
        meta << QStringLiteral("第 %1 行").arg(machine.sheetRow);
    }
    // timeText is escaped like report text even though it is built here.
    meta << QStringLiteral("报告 %1").arg(html(timeText(machine.seen, now)));
    if (!machine.reportFile.isEmpty()) {
        meta << html(machine.reportFile);
    }
    text += QStringLiteral("<p class=\"meta\">%1</p>").arg(meta.join(QStringLiteral(" · ")));
    QStringList notes;
    if (card.screens > 1) {
        notes << QStringLiteral("共 %1 块屏幕，图为最大的一块").arg(card.screens);
    }
    // stillShown false means the report found the desktop no longer showing the wallpaper it set.
    if (report && !report->stillShown) {
        notes << QStringLiteral("桌面上已不是它设的壁纸");
    }
    if (report && !report->reportProblem.isEmpty()) {
        notes << QStringLiteral("上一份报告没写成：%1").arg(html(report->reportProblem));
    }
    for (const QString& flag : machine.flags) {
        notes << html(flag);
    }
    // The notes were escaped as they were added wherever they carry report text; the fixed ones go
    // in as they are.
    for (const QString& note : std::as_const(notes)) {
        text += QStringLiteral("<p class=\"note\">%1</p>").arg(note);
    }
    text += QStringLiteral("</div></article>\n");
    card.after = bytesOf(text);
    return card;
}

QByteArray pictureTag(const Card& card)
{
    // The picture goes inline as a data URL, the only image source the page's policy allows.
    // Base64 makes the tag about four thirds of the JPEG's size plus fixed text, and this full tag
    // is what the budget charges.
    return "<img src=\"data:image/jpeg;base64," + card.picture.toBase64() + "\" width=\"" +
           QByteArray::number(card.pictureSize.width()) + "\" height=\"" +
           QByteArray::number(card.pictureSize.height()) + "\" alt=\"" + bytesOf(html(card.host)) +
           "的壁纸\">";
}

QByteArray noPicture(const Card& card, bool leftOut)
{
    // leftOut takes precedence: a card that had a picture but found no room says the page is full,
    // whatever its thumbnail was.
    if (leftOut) {
        return bytesOf(QStringLiteral("缩略图略去：网页已到大小上限"));
    }
    return card.thumbnailGiven ? QByteArrayLiteral("缩略图坏了") : QByteArrayLiteral("没有缩略图");
}

// The counts of each state, per group and in all, as a table a phone scrolls sideways.
QString summaryTable(const QList<Machine>& machines, const QList<State>& present)
{
    // Counts are kept per group and then per state. groups records each group once, in the order
    // first met, and is then sorted the way pageOrder sorts groups, with the ungrouped last.
    QMap<QString, QMap<int, int>> perGroup;
    QStringList groups;
    for (const Machine& machine : machines) {
        if (!perGroup.contains(machine.group)) {
            groups << machine.group;
        }
        ++perGroup[machine.group][int(machine.state)];
    }
    std::sort(groups.begin(), groups.end(), [](const QString& a, const QString& b) {
        if (a.isEmpty() != b.isEmpty()) {
            return !a.isEmpty();
        }
        return naturalLess(a, b);
    });
    QString text =
        QStringLiteral("<div class=\"wide\"><table><thead><tr><th>分组</th><th class=\"n\">台数</th>");
    for (const State state : present) {
        text += QStringLiteral("<th class=\"n\">%1</th>").arg(stateName(state));
    }
    text += QStringLiteral("</tr></thead><tbody>");
    for (const QString& group : std::as_const(groups)) {
        const QMap<int, int>& counts = perGroup[group];
        int total = 0;
        // The sum over every state equals the number of the group's machines.
        for (const int count : counts) {
            total += count;
        }
        text += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td>")
                    .arg(groupName(group).toHtmlEscaped())
                    .arg(total);
        for (const State state : present) {
            const int count = counts.value(int(state));
            // A state no machine of this group is in leaves its cell blank instead of showing 0.
            text += count > 0 ? QStringLiteral("<td class=\"n\">%1</td>").arg(count)
                              : QStringLiteral("<td class=\"n\"></td>");
        }
        text += QStringLiteral("</tr>");
    }
    text += QStringLiteral("</tbody></table></div>\n");
    return text;
}

} // namespace

QByteArray fleetPage(const FleetView& view, const PageOptions& options)
{
    // Sorting a copy leaves the view as it was; being stable, machines that compare equal keep the
    // view's order.
    QList<Machine> machines = view.machines;
    std::stable_sort(machines.begin(), machines.end(), pageOrder);

    QMap<int, int> counts;
    int needing = 0;
    for (const Machine& machine : std::as_const(machines)) {
        ++counts[int(machine.state)];
        // Because the sort puts every machine needing a person first, needing ends equal to
        // calmFrom below.
        needing += needsPerson(machine.state) ? 1 : 0;
    }
    QList<State> present;
    // Only states with at least one machine get a chip and a table column, in kStates order.
    for (const State state : kStates) {
        if (counts.value(int(state)) > 0) {
            present << state;
        }
    }

    const QString when =
        view.at.isValid() ? view.at.toString(QStringLiteral("yyyy年M月d日 HH:mm")) : QString();
    QString head = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        // Nothing may run and nothing may be fetched, whatever a report managed to put in the page.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
        "style-src 'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<meta name=\"referrer\" content=\"no-referrer\">");
    // A refresh tag is written only for a positive interval; 0 leaves the page static.
    if (options.refresh.count() > 0) {
        head += QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(options.refresh.count());
    }
    head += QStringLiteral("<title>展示机一览 %1</title><style>").arg(when);
    QByteArray top = bytesOf(head);
    // The stylesheet is ASCII only, so its Latin-1 bytes are also its UTF-8 bytes.
    top += kStyle.data();
    head = QStringLiteral("</style></head><body><header><h1>展示机一览</h1>");
    head += QStringLiteral("<p class=\"at\">%1 · 共 %2 台，%3</p>")
                .arg(when.isEmpty() ? QStringLiteral("时间不明") : when)
                .arg(machines.size())
                .arg(needing > 0 ? QStringLiteral("%1 台需要有人处理").arg(needing)
                                 : QStringLiteral("没有要处理的"));
    if (!present.isEmpty()) {
        head += QStringLiteral("<ul class=\"chips\">");
        for (const State state : std::as_const(present)) {
            head += QStringLiteral("<li class=\"s %1\">%2<b>%3</b></li>")
                        .arg(stateCode(state), stateName(state))
                        .arg(counts.value(int(state)));
        }
        head += QStringLiteral("</ul>");
    }

    // The sections: those needing a person, then each group of the rest.
    const auto firstCalm = std::find_if(machines.cbegin(), machines.cend(),
                                        [](const Machine& machine) { return !needsPerson(machine.state); });
    // This is the index of the first calm machine and also the count needing a person. Example: 3
    // of 10 machines need someone, so calmFrom is 3 and cards 0 to 2 form the attention section.
    const qsizetype calmFrom = firstCalm - machines.cbegin();
    QStringList groups;
    // Calm machines are sorted by group, so each group is one run. Each run's group is listed once
    // in page order, and its index plus 1 gives the anchors g1, g2 and so on that the sections
    // below also use.
    for (qsizetype i = calmFrom; i < machines.size(); ++i) {
        if (groups.isEmpty() || groups.back() != machines[i].group) {
            groups << machines[i].group;
        }
    }
    QStringList links;
    if (calmFrom > 0) {
        links << QStringLiteral("<a href=\"#attention\">需要处理（%1）</a>").arg(calmFrom);
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        links
            << QStringLiteral("<a href=\"#g%1\">%2</a>").arg(g + 1).arg(groupName(groups[g]).toHtmlEscaped());
    }
    if (!view.unshown.isEmpty()) {
        links << QStringLiteral("<a href=\"#unshown\">没有机器显示的行（%1）</a>").arg(view.unshown.size());
    }
    links << QStringLiteral("<a href=\"#legend\">状态说明</a>");
    head += QStringLiteral("<nav>%1</nav></header><main>").arg(links.join(QString()));
    if (!view.sheetProblem.isEmpty()) {
        head += QStringLiteral("<p class=\"problem\">表格读不了，状态只按报告判断：%1</p>")
                    .arg(html(view.sheetProblem));
    }
    // With no machines, the summary table and the sections are replaced by a single notice.
    if (!machines.isEmpty()) {
        head += QStringLiteral("<h2>各分组</h2>") + summaryTable(machines, present);
    } else {
        head += QStringLiteral("<p class=\"problem\">还没有展示机的报告。</p>");
    }
    top += bytesOf(head);

    // Each machine's card, with the text between them; a picture goes between before and after.
    QList<Card> cards;
    // An opening stays empty except at the first card of a section. Cards and openings are kept
    // index by index so the assembly below can interleave them.
    QList<QByteArray> openings(machines.size()); // a section's heading before the card
    cards.reserve(machines.size());
    for (qsizetype i = 0; i < machines.size(); ++i) {
        // The attention section opens at card 0 without closing anything. The first group's
        // opening, or the tail when all machines need someone, closes it.
        if (i == 0 && calmFrom > 0) {
            openings[i] = bytesOf(
                QStringLiteral("<section id=\"attention\"><h2>需要处理（%1 台）</h2><div class=\"cards\">\n")
                    .arg(calmFrom));
        } else if (i >= calmFrom && (i == calmFrom || machines[i].group != machines[i - 1].group)) {
            const qsizetype g = groups.indexOf(machines[i].group);
            // end is the first index past i with another group, so end - i counts the section's
            // machines.
            const qsizetype end =
                std::find_if(machines.cbegin() + i, machines.cend(),
                             [&](const Machine& m) { return m.group != machines[i].group; }) -
                machines.cbegin();
            openings[i] =
                bytesOf(QStringLiteral("%1<section id=\"g%2\"><h2>%3（%4 台）</h2><div class=\"cards\">\n")
                            .arg(i > 0 ? QStringLiteral("</div></section>\n") : QString())
                            .arg(g + 1)
                            .arg(groupName(machines[i].group).toHtmlEscaped())
                            .arg(end - i));
        }
        cards << makeCard(machines[i], view.at);
    }

    // Closes whichever section came last; with no machines, no section was opened.
    QString tail = machines.isEmpty() ? QString() : QStringLiteral("</div></section>\n");
    if (!view.unshown.isEmpty()) {
        tail +=
            QStringLiteral(
                "<section id=\"unshown\"><h2>表格里没有机器显示的行（%1 行）</h2><div class=\"wide\"><table>"
                "<thead><tr><th "
                "class=\"n\">行</th><th>主机名</th><th>商品</th><th>分组</th></tr></thead><tbody>")
                .arg(view.unshown.size());
        for (const UnshownRow& row : view.unshown) {
            tail += QStringLiteral("<tr><td class=\"n\">%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                        .arg(row.row)
                        .arg(html(row.host), html(row.product), html(row.group));
        }
        tail += QStringLiteral("</tbody></table></div></section>\n");
    }
    if (!view.skipped.isEmpty()) {
        tail += QStringLiteral("<section id=\"skipped\"><h2>跳过的文件（%1）</h2><ul class=\"plain\">")
                    .arg(view.skipped.size());
        for (const QString& line : view.skipped) {
            tail += QStringLiteral("<li>%1</li>").arg(html(line));
        }
        tail += QStringLiteral("</ul></section>\n");
    }
    // The legend lists every state in kStates, whether or not any machine is in it.
    tail += QStringLiteral("<section id=\"legend\"><h2>状态说明</h2><dl>");
    for (const State state : kStates) {
        tail += QStringLiteral("<dt><span class=\"badge %1\">%2</span></dt><dd>%3</dd>")
                    .arg(stateCode(state), stateName(state), stateMeaning(state));
    }
    tail += QStringLiteral("</dl></section></main></body></html>\n");
    const QByteArray bottom = bytesOf(tail);

    // The pictures take what the text leaves of the page, in the page's order: those needing a
    // person have theirs first. Every card is counted with its longest words in the picture's place.
    const QByteArray leftOutWords = noPicture(Card{}, true);
    // Example: with largest 5,000,000 and 400,000 bytes of text and reserves, 4,600,000 remain for
    // picture tags. Where the text alone passes largest, budget is negative, no tag fits, and the
    // first picture makes the page full.
    qint64 budget = options.largest - top.size() - bottom.size();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        budget -= openings[i].size() + cards[i].before.size() + cards[i].after.size() + leftOutWords.size();
    }
    qint64 wanted = 0;
    for (const Card& card : std::as_const(cards)) {
        wanted += card.picture.isEmpty() ? 0 : pictureTag(card).size();
    }
    // Only cards from calmFrom on are shrunk, and all of them at once, so the attention section
    // keeps its full pictures.
    if (wanted > budget) {
        for (qsizetype i = calmFrom; i < cards.size(); ++i) {
            if (!cards[i].picture.isEmpty()) {
                // From the page's own picture: a fleet's pictures are not all kept decoded at once.
                const QImage small = QImage::fromData(cards[i].picture, "jpeg")
                                         .scaled(QSize(kSmallPictureSide, kSmallPictureSide),
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
                // Re-encoded at the lower quality; pictureSize follows, so the img tag gives the
                // small size.
                cards[i].picture = imaging::jpegBytes(small, kSmallPictureQuality);
                cards[i].pictureSize = small.size();
            }
        }
    }
    QByteArray page;
    QList<QByteArray> pictures(cards.size());
    qint64 pageSize = top.size() + bottom.size();
    bool full = false;
    // Pictures are granted in page order. Once one tag does not fit, full stays set and every
    // later card goes without, even one whose smaller tag would fit.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (!cards[i].picture.isEmpty() && !full) {
            QByteArray tag = pictureTag(cards[i]);
            // The card's reserve for the replacement words was already taken, so a tag is measured
            // only against what is left.
            if (tag.size() <= budget) {
                budget -= tag.size();
                pictures[i] = std::move(tag);
            } else {
                full = true;
            }
        }
        if (pictures[i].isEmpty()) {
            // Only a card that had a picture and came after the page filled says it was left out;
            // the others say broken or missing.
            pictures[i] = noPicture(cards[i], !cards[i].picture.isEmpty() && full);
        }
        // The exact total lets the page reserve its bytes once before it is assembled.
        pageSize += openings[i].size() + cards[i].before.size() + pictures[i].size() + cards[i].after.size();
    }
    page.reserve(pageSize);
    page += top;
    // Each card is laid out as its section opening, its text up to the picture, the picture or the
    // words in its place, then the rest of its text.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        page += openings[i];
        page += cards[i].before;
        page += pictures[i];
        page += cards[i].after;
    }
    page += bottom;
    return page;
}

} // namespace fleet
