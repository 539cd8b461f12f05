#pragma once

#include "core/fleet/FleetView.h"

#include <QByteArray>

#include <chrono>

// The fleet as one web page: what a manager opens on a phone or at the counter to see which
// screens need someone. Written beside the shop's files or served by any web server as it is.
namespace fleet {

// The page stays under this for any fleet: a phone on a shop's Wi-Fi opens it in a few seconds.
inline constexpr qint64 kLargestPage = 5'000'000;
// Each machine's picture as the page shows it: a card's width, whatever the report carried.
inline constexpr int kPageThumbnailWidth = 160;

struct PageOptions {
    // How often a browser showing the page loads it again (the page is written anew by a fleet that
    // keeps running); 0: never.
    std::chrono::seconds refresh{0};
    // The most the page takes; the pictures give way past it.
    qint64 largest = kLargestPage;
};

// One self-contained HTML page (UTF-8): a summary, every machine with its state, goods, price,
// picture and last report, those needing a person first, then by group and host; the sheet's rows
// no machine shows; what was passed over; what the states mean. Nothing is fetched and nothing
// runs: the pictures are in the page, and its own policy forbids scripts and any address outside
// it. Every text from a report or a sheet is made printable and escaped. The pictures are made
// anew from the reports' thumbnails, kPageThumbnailWidth wide. Where they would take the page past
// options.largest, those of the machines needing no one are made smaller; where even that is too
// much, the machines at the end go without, each saying so.
QByteArray fleetPage(const FleetView& view, const PageOptions& options = {});

} // namespace fleet
