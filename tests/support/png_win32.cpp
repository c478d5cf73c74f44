// PNG reading for the Windows suites, through the system's own codecs (WIC): the reference pictures
// of the BMP corpus are PNG files, and libpng is not built for Windows here.
#include "xsupport.h"

#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace xsupport {

namespace {

template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

} // namespace

bool readPng(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return false;
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    const std::wstring wide(path.begin(), path.end()); // the test paths are ASCII
    UINT w = 0, h = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))) ||
        FAILED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat24bppRGB, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&w, &h)))
        return false;
    rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    if (FAILED(converter->CopyPixels(nullptr, w * 3, static_cast<UINT>(rgb.size()), rgb.data())))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace xsupport
