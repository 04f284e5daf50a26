// PanelPrint: placement of the picture in printer dots, the PDF page, and the
// job on the default CUPS destination.
#include "glpanel/PanelPrint.h"

#include <cups/cups.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr double PointsPerInch = 72.0;
constexpr double HundredthsMmPerInch = 2540.0;   // CUPS gives media sizes in 1/100 mm
constexpr double MarginInches = 0.18;

// The to-fit sizes: the shorter page side is filled, the other side is the
// picture's side times the whole number of times it fits in that direction.
void FitToPage(int pictureWidth, int pictureHeight, const PrinterPage& page, PrintPlacement& p)
{
    const int pageW = page.HorzRes - 2 * p.MarginX;
    const int pageH = page.VertRes - 2 * p.MarginY;
    if (pageH < pageW) {
        p.Height = pageH;
        p.Width = (pageH / pictureHeight) * pictureWidth;
    } else {
        p.Width = pageW;
        p.Height = (pageW / pictureWidth) * pictureHeight;
    }
}

// The picture keeps its size on the screen, taking the screen at pixelsPerInch.
void KeepPhysicalSize(int pictureWidth, int pictureHeight, const PrinterPage& page, int32_t* pixelsPerInch,
                      PrintPlacement& p)
{
    if (*pixelsPerInch <= 0) *pixelsPerInch = 96;
    p.Width = int(double(pictureWidth) / *pixelsPerInch * page.DpiX);
    p.Height = int(double(pictureHeight) / *pixelsPerInch * page.DpiY);
}

// Decimal with a point whatever the locale: PDF numbers.
std::string Num(double v)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

// Appends "n 0 obj" + body + "endobj", recording where the object starts.
void AddObject(std::string& pdf, std::vector<size_t>& offsets, const std::string& body)
{
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
}

std::string DrawCommands(const PrinterPage& page, const PrintPlacement& place)
{
    if (place.Width <= 0 || place.Height <= 0) return "";   // no extent: a blank page
    const double w = place.Width * PointsPerInch / page.DpiX;
    const double h = place.Height * PointsPerInch / page.DpiY;
    const double left = (page.OffsetX + place.MarginX) * PointsPerInch / page.DpiX;
    const double top = (page.OffsetY + place.MarginY) * PointsPerInch / page.DpiY;
    const double bottom = page.PageHeightPt - top - h;   // PDF's y runs up from the bottom
    return "q " + Num(w) + " 0 0 " + Num(h) + " " + Num(left) + " " + Num(bottom) + " cm /Im0 Do Q\n";
}

std::string Xref(const std::vector<size_t>& offsets, size_t start)
{
    std::string x = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        x += line;
    }
    x += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\n";
    return x + "startxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// The destination's default resolution in dots per inch, 300 when it states none.
void ReadResolution(cups_dest_t* dest, cups_dinfo_t* info, PrinterPage& page)
{
    ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
    if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return;
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int xres = ippGetResolution(attr, 0, &yres, &units);
    if (units == IPP_RES_PER_CM) {
        xres = int(xres * 2.54);
        yres = int(yres * 2.54);
    }
    if (xres > 0 && yres > 0) {
        page.DpiX = xres;
        page.DpiY = yres;
    }
}

int Dots(int hundredthsMm, int dpi) { return int(hundredthsMm / HundredthsMmPerInch * dpi); }

// The default media's sheet and printable area. The destination's
// "media-default" first: cupsGetDestMediaDefault alone answers US Letter for
// a queue whose default is A4. A4 without margins when nothing is stated.
void ReadMedia(cups_dest_t* dest, cups_dinfo_t* info, PrinterPage& page)
{
    cups_size_t size{};
    ipp_attribute_t* media = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media");
    const char* name = media ? ippGetString(media, 0, nullptr) : nullptr;
    const bool found = (name && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, name, 0, &size)) ||
                       cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size);
    if (!found) {
        size = cups_size_t{};
        size.width = 21000;
        size.length = 29700;
    }
    page.PageWidthPt = size.width * PointsPerInch / HundredthsMmPerInch;
    page.PageHeightPt = size.length * PointsPerInch / HundredthsMmPerInch;
    page.HorzRes = Dots(size.width - size.left - size.right, page.DpiX);
    page.VertRes = Dots(size.length - size.top - size.bottom, page.DpiY);
    page.OffsetX = Dots(size.left, page.DpiX);
    page.OffsetY = Dots(size.top, page.DpiY);
}

// libcups says only "No default destination." also when no print server
// answers at all; that is worth telling apart.
std::string WhyNoDestination()
{
    const std::string reason = cupsLastErrorString();
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (http == nullptr) return "the print server " + std::string(cupsServer()) + " cannot be reached";
    httpClose(http);
    return reason;
}

}   // namespace

PrintPlacement ComputePrintPlacement(int pictureWidth, int pictureHeight, const PrinterPage& page, int printScale,
                                     int32_t* pixelsPerInch)
{
    PrintPlacement p;
    p.MarginX = int(page.DpiX * MarginInches);
    p.MarginY = int(page.DpiY * MarginInches);
    if (pictureWidth <= 0 || pictureHeight <= 0) return p;   // nothing to scale
    switch (printScale) {
    case PrintScaleToFit: FitToPage(pictureWidth, pictureHeight, page, p); break;
    case PrintScaleProportional: KeepPhysicalSize(pictureWidth, pictureHeight, page, pixelsPerInch, p); break;
    default:   // one picture pixel per dot
        p.Width = pictureWidth;
        p.Height = pictureHeight;
        break;
    }
    return p;
}

std::string BuildPrintDocument(const PrinterPage& page, const PrintPlacement& place, int pictureWidth,
                               int pictureHeight, const uint8_t* rgb)
{
    const size_t imageBytes = size_t(pictureWidth) * pictureHeight * 3;
    const std::string draw = DrawCommands(page, place);
    std::string pdf;
    pdf.reserve(imageBytes + 2048);
    pdf += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";   // binary marker for transports
    std::vector<size_t> offsets;
    AddObject(pdf, offsets, "<< /Type /Catalog /Pages 2 0 R >>");
    AddObject(pdf, offsets, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    AddObject(pdf, offsets,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(page.PageWidthPt) + " " + Num(page.PageHeightPt) +
                  "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
    AddObject(pdf, offsets, "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
    offsets.push_back(pdf.size());
    pdf += "5 0 obj\n<< /Type /XObject /Subtype /Image /Width " + std::to_string(pictureWidth) + " /Height " +
           std::to_string(pictureHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
           std::to_string(imageBytes) + " >>\nstream\n";
    pdf.append(reinterpret_cast<const char*>(rgb), imageBytes);   // image rows run top-down, as ours
    pdf += "\nendstream\nendobj\n";
    pdf += Xref(offsets, pdf.size());
    return pdf;
}

struct DefaultPrinter::Impl {
    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;
    std::string Name;
    PrinterPage Page;
};

DefaultPrinter::DefaultPrinter() : impl_(std::make_unique<Impl>()) {}

DefaultPrinter::~DefaultPrinter()
{
    cupsFreeDestInfo(impl_->Info);
    cupsFreeDests(impl_->Dest ? 1 : 0, impl_->Dest);
}

const PrinterPage& DefaultPrinter::Page() const { return impl_->Page; }

bool DefaultPrinter::Open(std::string* error)
{
    impl_->Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);   // null name: the default
    if (impl_->Dest == nullptr) {
        *error = std::string("there is no default printer (") + WhyNoDestination() + ")";
        return false;
    }
    impl_->Name = impl_->Dest->name;
    impl_->Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, impl_->Dest);
    if (impl_->Info == nullptr) {
        *error = "the printer \"" + impl_->Name + "\" does not answer (" + cupsLastErrorString() + ")";
        return false;
    }
    ReadResolution(impl_->Dest, impl_->Info, impl_->Page);
    ReadMedia(impl_->Dest, impl_->Info, impl_->Page);
    return true;
}

int DefaultPrinter::Submit(const std::string& document, const char* title, std::string* error)
{
    const std::string refused = "the printer \"" + impl_->Name + "\" refused the job (";
    int job = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, impl_->Dest, impl_->Info, &job, title, 0, nullptr) >
        IPP_STATUS_OK_CONFLICTING) {
        *error = refused + cupsLastErrorString() + ")";
        return 0;
    }
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, impl_->Dest, impl_->Info, job, title, CUPS_FORMAT_PDF, 0, nullptr,
                              1) != HTTP_STATUS_CONTINUE) {
        *error = refused + cupsLastErrorString() + ")";
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, impl_->Dest, job);
        return 0;
    }
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
    // Finishing reads the server's answer, also for a document that was cut off.
    const bool finished =
        cupsFinishDestDocument(CUPS_HTTP_DEFAULT, impl_->Dest, impl_->Info) <= IPP_STATUS_OK_CONFLICTING;
    if (written && finished) return job;
    *error = refused + cupsLastErrorString() + ")";
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, impl_->Dest, job);
    return 0;
}

int PrintPicture(int pictureWidth, int pictureHeight, const uint8_t* rgb, int printScale, int32_t* pixelsPerInch,
                 const PrintMessageFn& report)
{
    DefaultPrinter printer;
    std::string error;
    if (!printer.Open(&error)) {
        report("Print: " + error);
        return 0;
    }
    const PrintPlacement place =
        ComputePrintPlacement(pictureWidth, pictureHeight, printer.Page(), printScale, pixelsPerInch);
    std::string document;
    try {
        document = BuildPrintDocument(printer.Page(), place, pictureWidth, pictureHeight, rgb);
    } catch (const std::bad_alloc&) {
        report("Print: Malloc Error");
        return 0;
    } catch (const std::length_error&) {   // larger than any block can be
        report("Print: Malloc Error");
        return 0;
    }
    const int job = printer.Submit(document, "OpenGL panel", &error);
    if (job == 0) report("Print: " + error);
    return job;
}
