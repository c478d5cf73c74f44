// PNG reading and writing for the Windows suites, through the system's own codecs (WIC): the reference
// pictures of the BMP corpus are PNG files, screenshots are kept as PNG, and libpng is not built for
// Windows here.
#include "driver.h"

#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace driver {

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

// COM on this thread and WIC's factory, or false.
bool makeFactory(Com<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) &&
           SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.out())));
}

} // namespace

bool readPng(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height) {
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    const std::wstring wide(path.begin(), path.end()); // the test paths are ASCII
    UINT w = 0, h = 0;
    if (!makeFactory(factory) ||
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

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return false;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    const std::wstring wide(path.begin(), path.end()); // the test paths are ASCII
    // Blue, green, red, alpha: the one layout the PNG encoders of both Windows and Wine take.
    std::vector<BYTE> bgra(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
        bgra[o] = rgb[i + 2];
        bgra[o + 1] = rgb[i + 1];
        bgra[o + 2] = rgb[i];
        bgra[o + 3] = 255;
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    return makeFactory(factory) && SUCCEEDED(factory->CreateStream(stream.out())) &&
           SUCCEEDED(stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) &&
           SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(frame.out(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA &&
           SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4,
                                        static_cast<UINT>(bgra.size()), bgra.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace driver
