#pragma once

#include <array>

#include <QString>
#include <QStringView>

// The words the pages' forms label their fields with, without the colon: the same words name the
// spreadsheet's columns, the overflow lines of the preview and the lines that read this machine's
// hardware. Where the pages differ, the notebook page's word is named for it. Which field each word
// labels on which page is in PageFields.h.
inline constexpr QStringView kSeriesLabel = u"系列";
inline constexpr QStringView kModelLabel = u"型号";
inline constexpr QStringView kProductNameLabel = u"产品名称";
inline constexpr QStringView kThemeLabel = u"壁纸";
inline constexpr QStringView kPriceLabel = u"价格";
inline constexpr QStringView kNotebookPriceLabel = u"推荐价格";
inline constexpr QStringView kNotebookThemeLabel = u"选择壁纸";
inline constexpr QStringView kNotebookModelLabel = u"选择型号";
inline constexpr QStringView kNotebookCpuLabel = u"CPU";
inline constexpr QStringView kCpuLabel = u"处理器";
inline constexpr QStringView kMemoryLabel = u"内存";
inline constexpr QStringView kDiskLabel = u"硬盘";
inline constexpr QStringView kGraphicsLabel = u"显卡";
inline constexpr QStringView kDisplayLabel = u"显示器";
inline constexpr QStringView kOsLabel = u"操作系统";
inline constexpr QStringView kNetworkCardLabel = u"网卡";

// The sheet's own columns, which no form has.
inline constexpr QStringView kCategoryLabel = u"类别";
inline constexpr QStringView kFileNameLabel = u"文件名";
// The batch's column of a row's own wallpaper size ("2560x1600").
inline constexpr QStringView kSizeLabel = u"尺寸";
// The display machine a row is for, by its host name: the row a machine that follows the sheet draws.
inline constexpr QStringView kHostNameLabel = u"主机名";
// A notebook row's own selling points, in place of its model's.
inline constexpr std::array<QStringView, 3> kPointLabels{u"卖点1", u"卖点2", u"卖点3"};

// What a price card shows beyond the price, on both pages: the window's "促销与二维码" panel and
// the sheet's columns.
inline constexpr QStringView kOriginalPriceLabel = u"原价";
inline constexpr QStringView kPromotionPriceLabel = u"促销价";
inline constexpr QStringView kPromotionWordingLabel = u"促销语";
inline constexpr QStringView kPromotionStartLabel = u"促销开始";
inline constexpr QStringView kPromotionEndLabel = u"促销结束";
inline constexpr QStringView kInstalmentsLabel = u"分期";
inline constexpr QStringView kQrLabel = u"二维码";
inline constexpr QStringView kQrCaptionLabel = u"二维码说明";
// The crossed-out price's basis: empty (the lowest price of the last seven days), 厂商建议零售价, or
// the shop's own words ("12月1日至7日售价").
inline constexpr QStringView kStruckBasisLabel = u"划线价说明";
// The national trade-in subsidy: 是, or a category of the subsidy rules in force.
inline constexpr QStringView kSubsidyLabel = u"国补";
inline constexpr QStringView kMerchantDiscountLabel = u"商家优惠";
inline constexpr QStringView kEnergyClassLabel = u"能效等级";
// Where the shop's subsidy differs from the rules' rate and cap.
inline constexpr QStringView kSubsidyRateLabel = u"补贴比例";
inline constexpr QStringView kSubsidyCapLabel = u"补贴上限";
// The price after the discount and the subsidy, as the shop works it out: checked, never drawn as typed.
inline constexpr QStringView kFinalPriceLabel = u"到手价";
inline constexpr QStringView kGiftLabel = u"赠品";
// The instalments' fee per period, in yuan; empty or 0: interest-free.
inline constexpr QStringView kInstalmentFeeLabel = u"分期手续费";
// What the fleet reads beside the machine's row and no wallpaper shows: the area or shop of a chain
// its machines are grouped by, and the hours it is open ("09:00-21:00"), outside which a silent
// machine is resting, not lost.
inline constexpr QStringView kGroupLabel = u"分组";
inline constexpr QStringView kOpeningHoursLabel = u"营业时间";
