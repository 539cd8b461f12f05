#pragma once

#include "core/hardware/HardwareReader.h"
#include "core/page/FormLabels.h"
#include "core/page/Pages.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <vector>

// What the pages are made of: every field a page's form or a shop's sheet holds, once. The form
// reader, the sheet's columns, the template sheet, "读取本机配置", the window's controls and the
// price reading all read this table, so a new field or sheet column is one entry here.
enum class FieldKey {
    Category,
    FileName,
    Theme,
    Series,
    Model,
    ProductName,
    Cpu,
    Memory,
    Disk,
    Graphics,
    Monitor, // the display's description (Display is a type of X11)
    Os,
    NetworkCard,
    Price,
    Size,
    OriginalPrice,
    PromotionPrice,
    PromotionWording,
    PromotionStart,
    PromotionEnd,
    Instalments,
    QrText,
    QrCaption,
    HostName,
    Point1,
    Point2,
    Point3,
    StruckBasis,
    Subsidy,
    MerchantDiscount,
    EnergyClass,
    SubsidyRate,
    SubsidyCap,
    FinalPrice,
    Gift,
    InstalmentFee,
    Group,
    OpeningHours,
};

// A field as one page has it.
struct FieldOnPage {
    // The form's label, without the colon; empty when the page has no such field.
    QStringView label;
    // The sheet's column where it differs from the form's label (the notebook's lists are
    // "选择壁纸" on the form, "壁纸" in a sheet); empty: the label.
    QStringView sheetLabel = {};
    // The form's control; 0 where the form has none.
    int resourceId = 0;
    // Its place in the page's template sheet, from 0; -1 for a column the template leaves out.
    int templateColumn = -1;
    // The template's example cell, for the columns whose example is a constant text.
    QStringView example = {};
    // Its place among the texts a sheet's row fills the page's form with, from 0: the first of them
    // that cannot be read is the row's problem. -1 for a field read on its own (a list, the price,
    // the sheet's own columns, the price card) or not at all.
    int readAt = -1;

    constexpr bool present() const { return !label.isEmpty(); }
    constexpr QStringView sheetName() const { return sheetLabel.isEmpty() ? label : sheetLabel; }
};

// Where a field's text stands on the wallpaper.
enum class FieldBox {
    None,       // drawn nowhere (the sheet's own columns, the network card)
    NameRule,   // on the rule of the product name
    ValueRow,   // in a row of the configuration column: valueRow(boxRow)
    PriceBand,  // in the price band
    PriceCard,  // round the band or on the QR tile, as the price card lays it out
    FeatureCard // in a selling-point card: featureCard(boxRow)
};

struct PageField {
    FieldKey key;
    FieldOnPage desktop;
    FieldOnPage notebook;
    // A price: read as written, or refused with the reason.
    bool price = false;
    // What "读取本机配置" and --hardware fill it with; none for the others.
    std::optional<platform::HardwareKind> hardware = std::nullopt;
    FieldBox box = FieldBox::None;
    int boxRow = -1;
    // Checked as a text that is drawn: the sheet's own columns and the lists' choices are not.
    bool drawn = true;

    constexpr const FieldOnPage& on(Page page) const { return page == Page::Desktop ? desktop : notebook; }
};

namespace fields_detail {
// A field the sheet has and no form: the same column on both pages.
constexpr FieldOnPage sheetOnly(QStringView label, int templateColumn = -1, int readAt = -1)
{
    return {label, {}, 0, templateColumn, {}, readAt};
}
} // namespace fields_detail

// Every field, in the order "读取本机配置" fills and reports the configuration.
inline constexpr std::array kPageFields{
    PageField{FieldKey::Category, fields_detail::sheetOnly(kCategoryLabel, 0),
              fields_detail::sheetOnly(kCategoryLabel, 0), false, std::nullopt, FieldBox::None, -1, false},
    PageField{FieldKey::FileName, fields_detail::sheetOnly(kFileNameLabel, 12),
              fields_detail::sheetOnly(kFileNameLabel, 11), false, std::nullopt, FieldBox::None, -1, false},
    PageField{FieldKey::Theme,
              {kThemeLabel, {}, 1012, 11},
              {kNotebookThemeLabel, kThemeLabel, 2011, 10},
              false,
              std::nullopt,
              FieldBox::None,
              -1,
              false},
    PageField{FieldKey::Series,
              {kSeriesLabel, {}, 1009, 1, u"Murello 家悦", 0},
              {},
              false,
              std::nullopt,
              FieldBox::NameRule},
    PageField{FieldKey::Model,
              {kModelLabel, {}, 1014, 2, u"M500", 1},
              {kNotebookModelLabel, kModelLabel, 2009, 1},
              false,
              std::nullopt,
              FieldBox::NameRule},
    PageField{FieldKey::ProductName,
              {},
              {kProductNameLabel, {}, 2002, 2, u"Murello 轻风 14 Pro", 0},
              false,
              std::nullopt,
              FieldBox::NameRule},
    PageField{FieldKey::Cpu,
              {kCpuLabel, {}, 1004, 3, u"英特尔 酷睿 i5-12400", 2},
              {kNotebookCpuLabel, {}, 2004, 4, u"英特尔 酷睿 Ultra 5 125H", 1},
              false,
              platform::HardwareKind::Cpu,
              FieldBox::ValueRow,
              0},
    PageField{FieldKey::Memory,
              {kMemoryLabel, {}, 1005, 4, u"16GB DDR4", 3},
              {kMemoryLabel, {}, 2007, 8, u"32GB LPDDR5X", 3},
              false,
              platform::HardwareKind::Memory,
              FieldBox::ValueRow,
              4},
    PageField{FieldKey::Disk,
              {kDiskLabel, {}, 1006, 5, u"512GB 固态硬盘", 4},
              {kDiskLabel, {}, 2006, 7, u"1TB 固态硬盘", 4},
              false,
              platform::HardwareKind::Disk,
              FieldBox::ValueRow,
              3},
    PageField{FieldKey::Graphics,
              {kGraphicsLabel, {}, 1007, 6, u"RTX 4060 8GB 独立显卡", 5},
              {kGraphicsLabel, {}, 2005, 6, u"锐炬 Arc 集成显卡", 2},
              false,
              platform::HardwareKind::Graphics,
              FieldBox::ValueRow,
              2},
    PageField{FieldKey::Monitor,
              {kDisplayLabel, {}, 1013, 9, u"23.8 英寸 IPS", 8},
              {kDisplayLabel, {}, 2010, 5, u"14 英寸 2.8K 120Hz", 6},
              false,
              platform::HardwareKind::Display,
              FieldBox::ValueRow,
              1},
    PageField{FieldKey::Os,
              {kOsLabel, {}, 1010, 7, u"Windows 11 家庭版", 6},
              {kOsLabel, {}, 2008, 9, u"Windows 11 家庭版", 5},
              false,
              platform::HardwareKind::OperatingSystem,
              FieldBox::ValueRow,
              5},
    PageField{FieldKey::NetworkCard,
              {kNetworkCardLabel, {}, 1011, 8, u"千兆网卡", 7},
              {},
              false,
              platform::HardwareKind::NetworkCard},
    PageField{FieldKey::Price,
              {kPriceLabel, {}, 1008, 10, u"4999"},
              {kNotebookPriceLabel, {}, 2003, 3, u"5299"},
              true,
              std::nullopt,
              FieldBox::PriceBand},
    PageField{FieldKey::Size, fields_detail::sheetOnly(kSizeLabel), fields_detail::sheetOnly(kSizeLabel),
              false, std::nullopt, FieldBox::None, -1, false},
    PageField{FieldKey::OriginalPrice, fields_detail::sheetOnly(kOriginalPriceLabel, 13),
              fields_detail::sheetOnly(kOriginalPriceLabel, 12), true, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::PromotionPrice, fields_detail::sheetOnly(kPromotionPriceLabel, 14),
              fields_detail::sheetOnly(kPromotionPriceLabel, 13), true, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::PromotionWording, fields_detail::sheetOnly(kPromotionWordingLabel, 15),
              fields_detail::sheetOnly(kPromotionWordingLabel, 14), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::PromotionStart, fields_detail::sheetOnly(kPromotionStartLabel, 16),
              fields_detail::sheetOnly(kPromotionStartLabel, 15), false, std::nullopt, FieldBox::None},
    PageField{FieldKey::PromotionEnd, fields_detail::sheetOnly(kPromotionEndLabel, 17),
              fields_detail::sheetOnly(kPromotionEndLabel, 16), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::Instalments, fields_detail::sheetOnly(kInstalmentsLabel, 18),
              fields_detail::sheetOnly(kInstalmentsLabel, 17), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::QrText, fields_detail::sheetOnly(kQrLabel, 19),
              fields_detail::sheetOnly(kQrLabel, 18), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::QrCaption, fields_detail::sheetOnly(kQrCaptionLabel, 20),
              fields_detail::sheetOnly(kQrCaptionLabel, 19), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::HostName, fields_detail::sheetOnly(kHostNameLabel),
              fields_detail::sheetOnly(kHostNameLabel), false, std::nullopt, FieldBox::None, -1, false},
    PageField{FieldKey::Point1,
              {},
              fields_detail::sheetOnly(kPointLabels[0], -1, 7),
              false,
              std::nullopt,
              FieldBox::FeatureCard,
              0},
    PageField{FieldKey::Point2,
              {},
              fields_detail::sheetOnly(kPointLabels[1], -1, 8),
              false,
              std::nullopt,
              FieldBox::FeatureCard,
              1},
    PageField{FieldKey::Point3,
              {},
              fields_detail::sheetOnly(kPointLabels[2], -1, 9),
              false,
              std::nullopt,
              FieldBox::FeatureCard,
              2},
    PageField{FieldKey::StruckBasis, fields_detail::sheetOnly(kStruckBasisLabel, 21),
              fields_detail::sheetOnly(kStruckBasisLabel, 20), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::Subsidy,
              {kSubsidyLabel, {}, 0, 22, u"是"},
              {kSubsidyLabel, {}, 0, 21, u"是"},
              false,
              std::nullopt,
              FieldBox::PriceCard},
    PageField{FieldKey::MerchantDiscount,
              {kMerchantDiscountLabel, {}, 0, 23, u"200"},
              {kMerchantDiscountLabel, {}, 0, 22, u"200"},
              true,
              std::nullopt,
              FieldBox::PriceCard},
    PageField{FieldKey::EnergyClass,
              {kEnergyClassLabel, {}, 0, 24, u"一级能效"},
              {kEnergyClassLabel, {}, 0, 23, u"一级能效"},
              false,
              std::nullopt,
              FieldBox::PriceCard},
    PageField{FieldKey::SubsidyRate, fields_detail::sheetOnly(kSubsidyRateLabel, 25),
              fields_detail::sheetOnly(kSubsidyRateLabel, 24), false, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::SubsidyCap, fields_detail::sheetOnly(kSubsidyCapLabel, 26),
              fields_detail::sheetOnly(kSubsidyCapLabel, 25), true, std::nullopt, FieldBox::PriceCard},
    // The example's subsidy by the built-in rules: (4999 − 200) × 15 % is 719.85 yuan, (5299 − 200) ×
    // 15 % is 764.85.
    PageField{FieldKey::FinalPrice,
              {kFinalPriceLabel, {}, 0, 27, u"4079.15"},
              {kFinalPriceLabel, {}, 0, 26, u"4334.15"},
              true,
              std::nullopt,
              FieldBox::PriceCard},
    PageField{FieldKey::Gift,
              {kGiftLabel, {}, 0, 28, u"无线鼠标 ×1"},
              {kGiftLabel, {}, 0, 27, u"无线鼠标 ×1"},
              false,
              std::nullopt,
              FieldBox::PriceCard},
    PageField{FieldKey::InstalmentFee, fields_detail::sheetOnly(kInstalmentFeeLabel, 29),
              fields_detail::sheetOnly(kInstalmentFeeLabel, 28), true, std::nullopt, FieldBox::PriceCard},
    PageField{FieldKey::Group, fields_detail::sheetOnly(kGroupLabel), fields_detail::sheetOnly(kGroupLabel),
              false, std::nullopt, FieldBox::None, -1, false},
    PageField{FieldKey::OpeningHours, fields_detail::sheetOnly(kOpeningHoursLabel),
              fields_detail::sheetOnly(kOpeningHoursLabel), false, std::nullopt, FieldBox::None, -1, false},
};

// The entry of key.
constexpr const PageField& pageField(FieldKey key)
{
    return kPageFields[static_cast<std::size_t>(key)];
}

// The form's control of key on page; 0 where the page's form has none.
constexpr int fieldResourceId(Page page, FieldKey key)
{
    return pageField(key).on(page).resourceId;
}

// The label page gives key's field, without the colon; empty where the page has no such field.
inline QString fieldLabel(Page page, FieldKey key)
{
    return pageField(key).on(page).label.toString();
}

// The fields whose texts a sheet's row fills page's form with, in the order they are read.
std::vector<FieldKey> formTextsInReadingOrder(Page page);

// The field "读取本机配置" fills with kind; null for a kind no page shows.
const PageField* hardwareField(platform::HardwareKind kind);

// The words a reading of kind is told by, on the command line and in a sheet: the desktop
// page's label.
QString hardwareLabel(platform::HardwareKind kind);

namespace fields_detail {
constexpr bool everyKeyOnce()
{
    for (std::size_t at = 0; at < kPageFields.size(); ++at) {
        if (static_cast<std::size_t>(kPageFields[at].key) != at) {
            return false;
        }
    }
    return true;
}
static_assert(everyKeyOnce(), "kPageFields holds each key once, in the order of FieldKey");

// The texts a row fills on page stand at 0, 1, 2 and on, each place once.
constexpr bool readingOrderComplete(Page page)
{
    std::size_t count = 0;
    for (const PageField& field : kPageFields) {
        count += field.on(page).readAt >= 0 ? 1 : 0;
    }
    for (std::size_t place = 0; place < count; ++place) {
        std::size_t holders = 0;
        for (const PageField& field : kPageFields) {
            holders += field.on(page).readAt == static_cast<int>(place) ? 1 : 0;
        }
        if (holders != 1) {
            return false;
        }
    }
    return true;
}
static_assert(readingOrderComplete(Page::Desktop) && readingOrderComplete(Page::Notebook),
              "each page's reading order has each place once, without a gap");
} // namespace fields_detail
