// PanelPrint: the panel's picture on one printed page. The sizes are worked out
// in printer dots as the panel's printing scales define them; the page is a PDF
// of our own with the picture as one RGB image, sent as one job to the default
// CUPS destination.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What a printer states about its page, in printer dots unless named otherwise.
struct PrinterPage {
    int DpiX = 300, DpiY = 300;     // dots per inch (300 when the printer states none)
    int HorzRes = 0, VertRes = 0;   // printable area
    int OffsetX = 0, OffsetY = 0;   // printable area's top-left, from the page's
    double PageWidthPt = 0.0;       // the whole sheet, in points (1/72 inch)
    double PageHeightPt = 0.0;
};

// Where the picture goes, in dots from the printable area's top-left.
struct PrintPlacement {
    int MarginX = 0, MarginY = 0;   // 0.18 inch, truncated to whole dots
    int Width = 0, Height = 0;      // printed size
};

// The panel's printing scales, by ordinal (TOpenGLPrintScale).
enum : int { PrintScaleNone = 0, PrintScaleToFit = 1, PrintScaleProportional = 2 };

// Margins and printed size of a pictureWidth x pictureHeight picture. For the
// proportional scale a *pixelsPerInch of 0 or less is first set to 96 (the
// caller's property keeps that value). Any unknown scale prints one picture
// pixel per printer dot. To fit keeps a whole-number factor of the picture's
// side, so a picture larger than the page gets 0 on the other axis.
PrintPlacement ComputePrintPlacement(int pictureWidth, int pictureHeight, const PrinterPage& page, int printScale,
                                     int32_t* pixelsPerInch);

// One PDF page of the sheet's size with the picture (RGB, 3 bytes a pixel,
// rows top-down) placed and sized as given, dots converted to points. A
// placement of no extent leaves the page blank. Throws std::bad_alloc, or
// std::length_error for a picture larger than any string can hold.
std::string BuildPrintDocument(const PrinterPage& page, const PrintPlacement& place, int pictureWidth,
                               int pictureHeight, const uint8_t* rgb);

// The default CUPS destination (the server from CUPS_SERVER or client.conf).
class DefaultPrinter {
public:
    DefaultPrinter();
    ~DefaultPrinter();
    DefaultPrinter(const DefaultPrinter&) = delete;
    DefaultPrinter& operator=(const DefaultPrinter&) = delete;

    // Finds the default destination and reads its resolution and default
    // media. False with the reason in *error when there is none.
    bool Open(std::string* error);
    const PrinterPage& Page() const;
    // Sends document (a PDF) as one job. The job id, or 0 with the reason in *error.
    int Submit(const std::string& document, const char* title, std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using PrintMessageFn = std::function<void(const std::string&)>;

// The whole print after the frame capture: finds the default printer, places
// the picture by printScale and *pixelsPerInch, builds the page and submits
// one job. Failures go to report ("Print: Malloc Error" when the page cannot
// be allocated, otherwise a message naming the reason). Returns the job id, 0
// when nothing was printed.
int PrintPicture(int pictureWidth, int pictureHeight, const uint8_t* rgb, int printScale, int32_t* pixelsPerInch,
                 const PrintMessageFn& report);
