/*
 * Holds the notebook page's built-in data: each selling point is one UTF-16 constant, and kCatalog
 * holds 55 model rows in combo-box order whose three point pointers refer to those constants, so
 * rows that share a sentence share its storage. Row 41 is the generic 其他型号 row, placed among the
 * convertibles, and rows 50 to 54 are commercial desktops. NotebookThemeTable and
 * NotebookModelCatalog look rows up by index: the first falls back to theme row 6 and the second
 * gives null out of range. notebookModels hands out the whole array for code that walks every row.
 */
#include "core/catalog/NotebookCatalog.h"

#include <cstddef>

namespace {

// Each selling point is written once and the rows point at it: sibling models share their
// series lines, and a fix to a sentence reaches every row that prints it.

// Thin and light: the 轻风 family shares its portability and screen lines.
constexpr char16_t kThinLightAllDay[] = u"机身轻薄好携带，续航持久，出门办公一整天不用找插座";
// Used only by row 0; kThinLightAllDay above is in three rows: it is the first point of rows 0 and
// 1 and the last point of row 4.
constexpr char16_t kMetalUnibody[] = u"全金属一体机身，轻至约1.3千克，单手就能轻松拿起";
// Row 0's third point; no other row uses it.
constexpr char16_t kEyeCareScreen[] = u"护眼屏幕低蓝光不闪烁，长时间看屏眼睛更舒服";
// Only row 1 (the 14 Pro) prints this; the 16 Pro in row 2 uses kSixteenInchHighRes instead.
constexpr char16_t kHighResScreen[] = u"高分辨率高刷新率屏幕，文字细腻，画面滑动更顺滑";
// Crosses families: rows 1, 21 and 44 all point here, so changing this sentence changes a
// thin-and-light, a home and a convertible row.
constexpr char16_t kFastCharge[] = u"支持快速充电，充电半小时就能应付大半天日常使用";
// Rows 2 and 19 both use it, as their first and second points.
constexpr char16_t kBigScreenSplitWork[] = u"十六英寸大屏幕，分屏办公、看剧追剧都更从容";
constexpr char16_t kSixteenInchHighRes[] = u"十六英寸高分辨率屏幕，表格多开几列也一目了然";
constexpr char16_t kQuietCooling[] = u"静音散热设计，日常办公几乎听不到风扇声音";
constexpr char16_t kAir13Compact[] = u"十三英寸小巧版本可选，通勤包、手提包都放得下";
constexpr char16_t kBacklitKeyboard[] = u"背光键盘手感舒适，夜里或昏暗环境也能准确打字";
constexpr char16_t kFaceUnlock[] = u"支持人脸识别登录，掀开屏幕即可快速进入桌面";
// Shared by rows 4 and 18, the first point of each.
constexpr char16_t kFullFunctionTypeC[] = u"全功能接口可充电、传数据、接显示器，一根线搞定";
constexpr char16_t kStereoSpeakers[] = u"双扬声器立体声，网课会议声音清晰，看片更有临场感";
constexpr char16_t kSlimBezel[] = u"窄边框设计，屏占比高，同样机身尺寸看到更大画面";
constexpr char16_t kAccurateDailyScreen[] = u"高色准屏幕，网购看图、修照片颜色更接近实物";
constexpr char16_t kFingerprintPower[] = u"电源键集成指纹识别，开机、登录一次按压完成";

// Business thin: 锐行. The 2025 X5 and X7 differ only in processor tier, so they share their points.
constexpr char16_t kBusinessThinLight[] = u"商务轻薄本，机身纤薄有质感，出差开会随手就能带走";
// Only the family row 6 has this and kDataProtection; the 2025 rows 7 and 8 replace both with
// kLongBatteryTrip and kRichPorts.
constexpr char16_t kDurabilityTested[] = u"通过多项严苛耐用测试，跌落、高低温和按键寿命都经得住";
constexpr char16_t kDataProtection[] = u"内置安全芯片，硬盘数据加密，电脑丢了资料也不外泄";
// With kRichPorts, this fills the second and third points of both rows 7 and 8.
constexpr char16_t kLongBatteryTrip[] = u"大容量电池，出差路上连续办公不必为电量发愁";
constexpr char16_t kRichPorts[] = u"接口齐全，投影仪、网线、U盘直接插，不用再带转接头";
constexpr char16_t kBusinessKeyboardFeel[] = u"商务键盘键程舒适，长时间写方案手指也不累";
constexpr char16_t kConferenceCamera[] = u"高清摄像头配降噪麦克风，视频会议画面清楚，声音干净";
// Row 9's third point; no other business row promises on-site service.
constexpr char16_t kOnsiteService[] = u"提供上门服务，电脑出问题工程师上门处理，不耽误工作";

// Gaming: 疾影. The J5 variants differ only in trim, so they print the same points.
constexpr char16_t kDiscreteGpu[] = u"搭载独立显卡，主流大型游戏高画质流畅运行";
// In four rows, 10, 11, 12 and 16, which is more than any other point in the table.
constexpr char16_t kHighRefreshGaming[] = u"高刷新率电竞屏，画面跟手不拖影，对战反应更快";
constexpr char16_t kDualFanCooling[] = u"双风扇多热管散热，长时间游戏机身依然不烫手";
constexpr char16_t kFlagshipPerformance[] = u"高性能处理器搭配高功耗独立显卡，游戏、剪辑都能满载发挥";
constexpr char16_t kRgbKeyboard[] = u"多色背光键盘，灯效可自由调节，夜里开黑氛围感十足";
constexpr char16_t kFlagshipTopConfig[] = u"旗舰配置拉满，大型游戏最高画质依然稳定高帧";
constexpr char16_t kVaporChamber[] = u"大面积均热板散热，高负载下也能保持性能稳定输出";
constexpr char16_t kMechanicalKeyboard[] = u"机械手感键盘，键程扎实回弹干脆，连续操作不误触";
// Row 14 puts this first and kDiscreteGpu second; kDiscreteGpu is in three rows in all: 10, 12 and
// 14.
constexpr char16_t kPerformanceModes[] = u"一键切换静音、均衡、狂暴三种模式，按需分配性能";
constexpr char16_t kLowLatencyNetwork[] = u"高速无线网卡加有线网口，联机对战延迟低、掉线少";
constexpr char16_t kEntryGaming[] = u"入门游戏本价格亲民，网游、主流单机轻松畅玩";
constexpr char16_t kWideVentCooling[] = u"散热出风口加大，长时间开黑键盘区域温度可控";
constexpr char16_t kUpgradeableMemory[] = u"内存和硬盘预留升级位，以后加装扩容很方便";
// Only row 16, the previous-year J7, which still shares kHighRefreshGaming with the current gaming
// rows.
constexpr char16_t kPreviousGenValue[] = u"上一代热门型号，配置依旧够用，价格更划算";
constexpr char16_t kPeripheralPorts[] = u"机身接口多，键盘、鼠标、耳机、外接屏同时接上不打架";

// Home and mainstream: 云帆.
constexpr char16_t kEverydayAllRounder[] = u"家用全能本，上网课、做表格、看视频样样都行";
// Rows 17 and 20 both print the numpad line, as their second point.
constexpr char16_t kNumpad[] = u"带独立数字小键盘，录数据、做报表效率更高";
constexpr char16_t kEasyUpgrade[] = u"后盖拆装方便，内存和硬盘可以按需要升级";
// The first point of both 云帆 Pro sizes, rows 18 and 19; their other two points differ.
constexpr char16_t kProPerformance[] = u"高性能处理器加大内存，多任务同时开也不卡顿";
constexpr char16_t kSharpScreen[] = u"2.8K清晰屏幕，网页文字锐利，看久了也不累";
constexpr char16_t kBigChassisPorts[] = u"大机身接口布局宽松，左右两侧都能插设备";
constexpr char16_t kValueEntry[] = u"入门价位配置实用，家里老人孩子日常使用足够";
constexpr char16_t kValueStorage[] = u"大容量固态硬盘，照片视频存得多，打开也快";
constexpr char16_t kCompact13[] = u"十三英寸小巧机身，放进普通手提包也不占地方";
// Row 21 pairs this with kFastCharge, the same charging line as rows 1 and 44.
constexpr char16_t kCompactFullKeyboard[] = u"小机身也配全尺寸键盘，打字不局促";

// Creators: 澄光.
constexpr char16_t kColorAccurateScreen[] = u"高色域广色准屏幕，出厂逐台校色，修图调色心里有数";
// Used by rows 22 and 24, second in one and first in the other.
constexpr char16_t kCreatorPerformance[] = u"高性能处理器加独立显卡，剪辑、渲染、建模都不拖后腿";
constexpr char16_t kStylusSupport[] = u"支持触控笔书写绘画，草图批注直接在屏幕上完成";
constexpr char16_t kProColorModes[] = u"屏幕内置多种色彩模式，设计、摄影、视频一键切换";
// Rows 23 and 26 share this line.
constexpr char16_t kVividScreen[] = u"高对比度屏幕，黑色深邃、色彩鲜艳，看图看片都很通透";
// Rows 23 and 25 end with this same card-reader line.
constexpr char16_t kCardReader[] = u"自带读卡器，相机存储卡插上就能导片，不用再找读卡器";
constexpr char16_t kLargeMemory[] = u"大容量内存加高速固态硬盘，大文件打开和导出都快";
constexpr char16_t kQuietRendering[] = u"散热风道经过优化，长时间渲染也不会明显降频";
constexpr char16_t kMiniLedScreen[] = u"分区背光屏幕，亮度高、暗部细节清楚，适合调色剪片";
constexpr char16_t kDualSsdBays[] = u"双固态硬盘位，素材盘和系统盘分开，导出更快";
constexpr char16_t kCreatorOnTheGo[] = u"创作本也能轻便带走，外出拍摄现场就能出片";
constexpr char16_t kTravelAdapter[] = u"小巧快充适配器，出门少带一块砖，背包更轻松";

// Students: 青岚.
constexpr char16_t kStudentFriendlyPrice[] = u"学生价格更友好，上课、写论文、查资料一台就够";
constexpr char16_t kClassroomCamera[] = u"高清摄像头和清晰麦克风，网课提问老师听得清";
// Row 27 and row 30 both close with this keyboard line.
constexpr char16_t kSpillResistantKeyboard[] = u"键盘防泼溅设计，不小心洒了水也能及时挽救";
// First point of rows 28 and 29; kStudentFriendlyPrice above is shared by rows 27 and 28.
constexpr char16_t kLightBackpack[] = u"机身轻巧，放进书包不压肩，宿舍图书馆来回随身带";
constexpr char16_t kStudentEyeCare[] = u"护眼模式一键开启，晚上自习看屏更柔和";
constexpr char16_t kCampusBattery[] = u"续航扎实，一整天课程下来电量还有富余";
constexpr char16_t kDormEntertainment[] = u"上课学习之余，追剧打游戏的影音体验也不差";
constexpr char16_t kMiniSize[] = u"十二英寸迷你机身，课桌上也能轻松摆开";
constexpr char16_t kMiniLongBattery[] = u"小身材大电池，带去教室上一天课不用充电";

// Enterprise: 墨川. The U14 2025 is a refresh of the U line and keeps its points.
constexpr char16_t kEnterpriseSecurity[] = u"企业级安全防护，开机密码、硬盘加密和安全芯片层层把关";
// Together with kEnterpriseSecurity and kThreeYearWarranty this makes rows 31 and 32 print the
// same three lines.
constexpr char16_t kRemoteManagement[] = u"支持远程管理，信息部门可集中部署系统和更新补丁";
// Three rows: 31, 32 and the education row 39.
constexpr char16_t kThreeYearWarranty[] = u"三年整机保修，企业采购售后更省心";
constexpr char16_t kBusinessProPerformance[] = u"高性能配置，复杂报表和多开会议软件都应付自如";
// Second point of both rows 33 and 34.
constexpr char16_t kPrivacyShutter[] = u"摄像头配物理防窥挡板，不开会时随手一推就关上";
constexpr char16_t kDockingSupport[] = u"支持扩展坞，回到工位接一根线就连上显示器和网络";
constexpr char16_t kThinBusiness[] = u"轻薄商务机身，公文包里一放，出差拜访随时开工";
constexpr char16_t kLightBusinessCharge[] = u"出差只带一个小充电器，手机电脑都能充";
constexpr char16_t kEnterpriseLargeScreen[] = u"十五英寸大屏，表格文档同时打开看得清楚";
constexpr char16_t kFinanceNumpad[] = u"全尺寸键盘加数字小键盘，财务录入又快又准";
constexpr char16_t kWiredNetworkPort[] = u"保留有线网口，接入公司内网稳定又安全";

// Education and entry commercial: 知行.
constexpr char16_t kRuggedCampus[] = u"加固机身和防撞边角，学生日常磕碰也不怕";
constexpr char16_t kDropResistant[] = u"经过课桌高度跌落测试，掉到地上也能照常开机";
constexpr char16_t kCentralManagement[] = u"支持统一管理，学校可以批量安装软件和管控上网";
// First point of rows 37 and 38.
constexpr char16_t kValueCommercial[] = u"商用入门之选，价格实在，办公软件运行流畅";
// Row 37's second point and row 39's first.
constexpr char16_t kOfficeReady[] = u"预装正版系统和办公软件，开箱就能投入使用";
constexpr char16_t kCommercialDurable[] = u"商用品质用料，全天开机也稳定耐用";
constexpr char16_t kFastBoot[] = u"固态硬盘开机快，几秒钟就能进入系统开始工作";
constexpr char16_t kDataBackup[] = u"一键备份和还原，系统出问题也能快速恢复资料";
constexpr char16_t kComfortTyping[] = u"键盘键程适中、手感扎实，整天打字也舒服";

// Convertibles: 朗睿.
constexpr char16_t kConvertible360[] = u"屏幕可三百六十度翻转，笔记本、平板、支架模式随意切换";
// Rows 40 and 42 share it; kConvertible360 above is in rows 40 and 43.
constexpr char16_t kTouchStylus[] = u"触控屏支持手写笔，会议记录、签字批注都顺手";
// Third point of row 40 and first of row 44.
constexpr char16_t kTabletMode[] = u"翻转成平板模式，躺着看剧、站着演示都方便";
constexpr char16_t kSmallLightTouch[] = u"小巧轻便的触控本，一只手就能拿着走";
constexpr char16_t kMagneticPen[] = u"手写笔磁吸在机身侧面，随用随取不易丢";
constexpr char16_t kProTouchScreen[] = u"高亮度触控屏，户外和强光下也能看清内容";
constexpr char16_t kPresentationMode[] = u"帐篷模式立在桌上，给客户演示方案更直观";
constexpr char16_t kLowPowerStandby[] = u"待机耗电低，合上屏幕放几天打开照样能用";

// The generic row has to fit any machine, so it only promises what the shop itself provides.
constexpr char16_t kGenuineWarranty[] = u"正品行货，全国联保，购机凭证门店可查";
// Together with kGenuineWarranty and kProfessionalSetup, this is only used by the generic row 41.
constexpr char16_t kInStoreTrial[] = u"店内有样机可以上手试用，满意再带走";
constexpr char16_t kProfessionalSetup[] = u"购机免费帮忙激活系统、安装常用软件和迁移资料";

// Workstations and rugged: 恒岳.
constexpr char16_t kWorkstationPerf[] = u"移动工作站级性能，大型设计和工程软件运行稳定";
// Row 45's second point and row 47's first.
constexpr char16_t kProGraphics[] = u"专业图形显卡，三维建模和大图纸操作不卡顿";
// Row 45 ends with it and row 49 begins with it.
constexpr char16_t kEccMemory[] = u"支持纠错内存，长时间计算数据更可靠";
constexpr char16_t kPortableWorkstation[] = u"十五英寸工作站兼顾便携，出差也能带着图纸跑";
constexpr char16_t kCertifiedSoftware[] = u"通过主流专业软件兼容认证，装上就能放心用";
constexpr char16_t kLargeStorage[] = u"支持多块固态硬盘，项目素材和图纸都装得下";
constexpr char16_t kMultiMonitorOutput[] = u"可同时外接多台显示器，图纸和模型分屏对照";
constexpr char16_t kSustainedCooling[] = u"强化散热系统，满负荷工作几个小时也不降频";
constexpr char16_t kRuggedShell[] = u"加固外壳抗摔抗压，工地、车间、野外都能用";
constexpr char16_t kDustWaterproof[] = u"防尘防水设计，风沙雨水天气照常工作";
constexpr char16_t kSunlightReadable[] = u"高亮屏幕在阳光直射下依然看得清楚";
constexpr char16_t kColorAccurateWorkstation[] = u"专业级色准屏幕，设计稿颜色所见即所得";
constexpr char16_t kWorkstationService[] = u"专属技术支持热线，工作站出问题优先响应";

// Commercial desktops: no battery or weight here, buyers ask about the chassis and uptime.
constexpr char16_t kToolFreeChassis[] = u"免工具拆装机箱，加内存、换硬盘不用找螺丝刀";
// Row 50's second point; each desktop row has its own chassis lines except where noted below.
constexpr char16_t kExpansionSlots[] = u"主板扩展槽充足，可加装独立显卡、网卡和采集卡";
constexpr char16_t kMultiDisplay[] = u"支持多屏输出，同时接两到三台显示器，办公看盘更高效";
constexpr char16_t kMiniSaveSpace[] = u"迷你机箱小巧省空间，放在桌面或显示器后面都行";
constexpr char16_t kVesaMount[] = u"可挂装在显示器背后，前台收银和柜台桌面更整洁";
constexpr char16_t kQuietDesktop[] = u"低噪音设计，办公室里长时间开机也很安静";
// Rows 52 and 54 share this and kDesktopRemoteManage as their first two points, and differ only in
// the third.
constexpr char16_t kStableAroundClock[] = u"商用主板和电源，全天候连续运行稳定可靠";
constexpr char16_t kDesktopRemoteManage[] = u"支持远程开关机和集中管理，信息部门维护省时省力";
constexpr char16_t kDustFilter[] = u"机箱进风口带防尘网，车间和门店环境也能保持清洁";
constexpr char16_t kTowerPower[] = u"塔式大机箱，散热空间充裕，高性能配置长时间满载运行";
constexpr char16_t kTowerStorageBays[] = u"多个硬盘位可扩展，资料存储空间按需增加";
constexpr char16_t kDesktopWarranty[] = u"三年上门保修，主机出故障工程师上门处理";
constexpr char16_t kFrontPorts[] = u"机箱前面板接口丰富，插U盘、耳机不用弯腰找后面";

// List order is the order of the model combo box; rows 50 to 54 are the desktops.
constexpr std::array<NotebookModel, kNotebookModelCount> kCatalog{{
    {u"Murello 轻风 14/16 Air", kThinLightAllDay, kMetalUnibody, kEyeCareScreen},
    {u"Murello 轻风 14 Pro", kThinLightAllDay, kHighResScreen, kFastCharge},
    {u"Murello 轻风 16 Pro", kBigScreenSplitWork, kSixteenInchHighRes, kQuietCooling},
    {u"轻风 Air 13/14 2025", kAir13Compact, kBacklitKeyboard, kFaceUnlock},
    {u"轻风 Book 14/15", kFullFunctionTypeC, kStereoSpeakers, kThinLightAllDay},
    {u"轻风 S14/S16 锐享版", kSlimBezel, kAccurateDailyScreen, kFingerprintPower},
    {u"Murello 锐行 X3/X5/X7", kBusinessThinLight, kDurabilityTested, kDataProtection},
    {u"锐行 X5 2025", kBusinessThinLight, kLongBatteryTrip, kRichPorts},
    {u"锐行 X7 2025", kBusinessThinLight, kLongBatteryTrip, kRichPorts},
    {u"锐行 Book 14/16 商务版", kBusinessKeyboardFeel, kConferenceCamera, kOnsiteService},
    {u"疾影 J5 2025", kDiscreteGpu, kHighRefreshGaming, kDualFanCooling},
    {u"疾影 J7/J7 Max", kFlagshipPerformance, kHighRefreshGaming, kRgbKeyboard},
    {u"疾影 J5 Pro", kDiscreteGpu, kHighRefreshGaming, kDualFanCooling},
    {u"Murello 疾影 J9 旗舰版", kFlagshipTopConfig, kVaporChamber, kMechanicalKeyboard},
    {u"疾影 H7/H9 2025", kPerformanceModes, kDiscreteGpu, kLowLatencyNetwork},
    {u"疾影 Lite 15/16", kEntryGaming, kWideVentCooling, kUpgradeableMemory},
    {u"疾影 J7 2024", kPreviousGenValue, kPeripheralPorts, kHighRefreshGaming},
    {u"Murello 云帆 14/15/16", kEverydayAllRounder, kNumpad, kEasyUpgrade},
    {u"云帆 Pro 14", kProPerformance, kSharpScreen, kFullFunctionTypeC},
    {u"云帆 Pro 16", kProPerformance, kBigScreenSplitWork, kBigChassisPorts},
    {u"云帆 15/16 入门版", kValueEntry, kNumpad, kValueStorage},
    {u"云帆 Book 13", kCompact13, kCompactFullKeyboard, kFastCharge},
    {u"Murello 澄光 Canvas 16", kColorAccurateScreen, kCreatorPerformance, kStylusSupport},
    {u"澄光 Canvas 14/16 Pro", kProColorModes, kVividScreen, kCardReader},
    {u"澄光 Max 16 创作本", kCreatorPerformance, kLargeMemory, kQuietRendering},
    {u"澄光 Max 18 2025", kMiniLedScreen, kDualSsdBays, kCardReader},
    {u"澄光 Canvas 14 2025", kVividScreen, kCreatorOnTheGo, kTravelAdapter},
    {u"青岚 13/14 学生版", kStudentFriendlyPrice, kClassroomCamera, kSpillResistantKeyboard},
    {u"Murello 青岚 Air 14/15", kLightBackpack, kStudentEyeCare, kStudentFriendlyPrice},
    {u"青岚 S13/S14 轻享版", kLightBackpack, kCampusBattery, kDormEntertainment},
    {u"青岚 Mini 12", kMiniSize, kMiniLongBattery, kSpillResistantKeyboard},
    {u"墨川 U14/U16 商务本", kEnterpriseSecurity, kRemoteManagement, kThreeYearWarranty},
    {u"墨川 U14 2025", kEnterpriseSecurity, kRemoteManagement, kThreeYearWarranty},
    {u"墨川 Pro 14/16", kBusinessProPerformance, kPrivacyShutter, kDockingSupport},
    {u"Murello 墨川 K3/K5 轻薄商务", kThinBusiness, kPrivacyShutter, kLightBusinessCharge},
    {u"墨川 Book 15 企业版", kEnterpriseLargeScreen, kFinanceNumpad, kWiredNetworkPort},
    {u"知行 N13/N14 教育版", kRuggedCampus, kDropResistant, kCentralManagement},
    {u"知行 A3/A5 2025", kValueCommercial, kOfficeReady, kCommercialDurable},
    {u"知行 A7 Pro", kValueCommercial, kFastBoot, kDataBackup},
    {u"Murello 知行 14/15 商用", kOfficeReady, kComfortTyping, kThreeYearWarranty},
    {u"朗睿 Q13/Q14 二合一", kConvertible360, kTouchStylus, kTabletMode},
    {u"其他型号（通用）", kGenuineWarranty, kInStoreTrial, kProfessionalSetup},
    {u"朗睿 Q13 触控版", kTouchStylus, kSmallLightTouch, kMagneticPen},
    {u"Murello 朗睿 Pro 14 触控翻转", kConvertible360, kProTouchScreen, kPresentationMode},
    {u"朗睿 Q14 2025", kTabletMode, kLowPowerStandby, kFastCharge},
    {u"恒岳 W15/W17 移动工作站", kWorkstationPerf, kProGraphics, kEccMemory},
    {u"恒岳 W15 2025", kPortableWorkstation, kCertifiedSoftware, kLargeStorage},
    {u"恒岳 W17 Max", kProGraphics, kMultiMonitorOutput, kSustainedCooling},
    {u"恒岳 Y14 加固版", kRuggedShell, kDustWaterproof, kSunlightReadable},
    {u"Murello 恒岳 W16/W18 Pro", kEccMemory, kColorAccurateWorkstation, kWorkstationService},
    {u"恒岳 D5/D7 商务主机（商用台式机）", kToolFreeChassis, kExpansionSlots, kMultiDisplay},
    {u"墨川 Q1 迷你主机（商用台式机）", kMiniSaveSpace, kVesaMount, kQuietDesktop},
    {u"知行 D3/D5（商用台式机）", kStableAroundClock, kDesktopRemoteManage, kDustFilter},
    {u"恒岳 D9 塔式主机（商用台式机）", kTowerPower, kTowerStorageBays, kDesktopWarranty},
    {u"知行 D7 Pro（商用台式机）", kStableAroundClock, kDesktopRemoteManage, kFrontPorts},
}};

} // namespace

// Returns a reference into the constant table, so it stays valid for the program's life; the bound
// is the table's size of 8, so -1 and 8 both give 笔记本主题七.
const NotebookTheme& NotebookThemeTable(int themeIndex)
{
    // An unknown theme falls back to row 6.
    if (themeIndex < 0 || themeIndex >= static_cast<int>(kNotebookThemeTable.size())) {
        return kNotebookThemeTable[6];
    }
    return kNotebookThemeTable[static_cast<std::size_t>(themeIndex)];
}

const std::array<NotebookModel, kNotebookModelCount>& notebookModels()
{
    // The whole table by reference, rows in combo-box order.
    return kCatalog;
}

// The pointer is into static storage and never dangles; index 54 gives the last desktop row and 55
// gives null.
const NotebookModel* NotebookModelCatalog(int modelIndex)
{
    // The unsigned compare rejects negative indexes as well.
    if (static_cast<unsigned>(modelIndex) >= static_cast<unsigned>(kNotebookModelCount)) {
        return nullptr;
    }
    return &kCatalog[static_cast<std::size_t>(modelIndex)];
}
