#pragma once

// The two parts that make a package of parts a workbook of one sheet, "价目表", whose worksheet is
// xl/worksheets/sheet1.xml: for the benchmark and the fuzzer that write workbooks of their own.
namespace samples {

inline constexpr char kWorkbookXml[] =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="价目表" sheetId="1" r:id="rId1"/></sheets></workbook>)";
inline constexpr char kWorkbookLinks[] =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

} // namespace samples
