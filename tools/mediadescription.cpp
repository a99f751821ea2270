#include "tools/mediadescription.h"

#include "platform/gstptr.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

Q_LOGGING_CATEGORY(lcMedia, "zuv.tools.media")

namespace zuv {

namespace {

struct CodecEntry {
    const char *key;
    const char *name;
};

// Keyed by the lower-case FourCC, in the order the table has always been kept.
constexpr CodecEntry kCodecs[] = {
    {"3iv1", "Video Codec Used - 3IVX"},
    {"3iv2", "Video Codec Used - 3IVX"},
    {"aasc", "Video Codec Used - Autodesk Animator"},
    {"adv1", "Video Codec Used - Wave Codec"},
    {"advj", "Video Codec Used - Avid M-JPEG"},
    {"aem1", "Video Codec Used - Array VideoONE"},
    {"afl1", "Video Codec Used - Autodesk Animator"},
    {"aflc", "Video Codec Used - Autodesk Animator"},
    {"ampg", "Video Codec Used - Array VideoONE"},
    {"anim", "Video Codec Used - Intel RDX"},
    {"ap41", "Video Codec Used - Angel Potion"},
    {"asv1", "Video Codec Used - ASUS Video"},
    {"asv2", "ASUS Video 2"},
    {"asvx", "ASUS Video 2.0"},
    {"aur2", "AuraVision Aura 2 YUV 4:2:2"},
    {"aura", "AuraVision Aura 1 YUV 4:1:1"},
    {"avrn", "Avid M-JPEG"},
    {"bink", "Bink Video"},
    {"bt20", "Conexant Prosumer Video"},
    {"btcv", "Conexant Composite Video"},
    {"bw10", "Data Translation Broadway MPEG Capture"},
    {"cc12", "Intel YUV12"},
    {"cdvc", "Canopus DV"},
    {"cfcc", "DPS Perception"},
    {"cgdi", "Microsoft Office 97 Camcorder Video"},
    {"cham", "Winnov Caviara Champagne"},
    {"cmyk", "Colorgraph CMYK"},
    {"cjpg", "Creative WebCam JPEG"},
    {"cpla", "Weitek YUV 4:2:0 Planar"},
    {"cram", "Microsoft Video 1"},
    {"cvid", "Cinepak"},
    {"cwlt", "Microsoft Color WLT DIB"},
    {"cyuv", "Creative YUV"},
    {"cyuy", "ATI YUV"},
    {"d261", "DEC H.261"},
    {"d263", "DEC H.263"},
    {"div3", "DivX 3"},
    {"div4", "DivX 4"},
    {"div5", "DivX 5"},
    {"divx", "DivX"},
    {"dmb1", "Matrox Rainbow Runner MJPEG"},
    {"dmb2", "Paradigm MJPEG"},
    {"dsvd", "Microsoft DV"},
    {"duck", "Duck TrueMotion 1"},
    {"dv25", "Matrox DVCPRO"},
    {"dv50", "Matrox DVCPRO50"},
    {"dvsd", "Sony Digital Video (DV)"},
    {"dve2", "InSoft DVE-2 Videoconferencing"},
    {"dvx1", "Lucent DVX1000SP"},
    {"dvx2", "Lucent DVX2000S"},
    {"dvx3", "Lucent DVX3000S"},
    {"dx50", "DivX 5"},
    {"dxtn", "DirectX Compressed Texture"},
    {"elk0", "Elsa Quick"},
    {"ekq0", "Elsa Quick"},
    {"escp", "Eidos Escape"},
    {"etv1", "eTreppid Video"},
    {"etv2", "eTreppid Video"},
    {"etvc", "eTreppid Video"},
    {"fljp", "D-Vision Field Encoded Motion JPEG"},
    {"frwa", "SoftLab-Nsk Forward Motion JPEG with Alpha"},
    {"frwd", "SoftLab-Nsk Forward Motion JPEG"},
    {"fvf1", "Iterated Systems Fractal Video Frame"},
    {"glzw", "Motion LZW"},
    {"gpeg", "Motion JPEG"},
    {"gwlt", "Microsoft Greyscale WLT DIB"},
    {"h260", "Intel Conferencing"},
    {"h261", "Intel Conferencing"},
    {"h262", "Intel Conferencing"},
    {"h263", "Intel Conferencing"},
    {"h264", "Intel Conferencing"},
    {"h265", "Intel Conferencing"},
    {"h266", "Intel Conferencing"},
    {"h267", "Intel Conferencing"},
    {"h268", "Intel Conferencing"},
    {"h269", "Intel Conferencing"},
    {"hfyu", "Huffyuv"},
    {"hmcr", "Rendition Motion Compensation Format"},
    {"hmrr", "Rendition Motion Compensation Format"},
    {"i263", "Intel H.263"},
    {"iclb", "InSoft CellB Videoconferencing"},
    {"igor", "Power DVD"},
    {"ijpg", "Intergraph JPEG"},
    {"ilvc", "Intel Layered Video"},
    {"ir21", "Intel Indeo 2.1"},
    {"iraw", "Intel YUV Uncompressed"},
    {"iv30", "Intel Indeo 3"},
    {"iv31", "Intel Indeo 3"},
    {"iv32", "Intel Indeo 3.2"},
    {"iv33", "Intel Indeo 3"},
    {"iv34", "Intel Indeo 3"},
    {"iv35", "Intel Indeo 3"},
    {"iv36", "Intel Indeo 3"},
    {"iv37", "Intel Indeo 3"},
    {"iv38", "Intel Indeo 3"},
    {"iv39", "Intel Indeo 3"},
    {"iv40", "Intel Indeo 4.1 Interactive"},
    {"iv41", "Intel Indeo 4.1 Interactive"},
    {"iv42", "Intel Indeo 4.1 Interactive"},
    {"iv43", "Intel Indeo 4.1 Interactive"},
    {"iv44", "Intel Indeo 4.1 Interactive"},
    {"iv45", "Intel Indeo 4.1 Interactive"},
    {"iv46", "Intel Indeo 4.1 Interactive"},
    {"iv47", "Intel Indeo 4.1 Interactive"},
    {"iv48", "Intel Indeo 4.1 Interactive"},
    {"iv49", "Intel Indeo 4.1 Interactive"},
    {"iv50", "Intel Indeo 5.0"},
    {"jbyr", "Kensington Video"},
    {"jpeg", "JPEG Still Image"},
    {"jpgl", "Webcam JPEG Light"},
    {"kmvc", "Karl Morton's Video Codec"},
    {"l261", "Lead Technologies H.261"},
    {"l263", "Lead Technologies H.263"},
    {"lcmw", "Lead Technologies Motion CMW"},
    {"lead", "Lead Video"},
    {"lgry", "Lead Greyscale"},
    {"ljpg", "Lead MJPEG"},
    {"m261", "Microsoft H.261"},
    {"m263", "Microsoft H.263"},
    {"m4s2", "MS MPEG-4 ISO"},
    {"mc12", "ATI Motion Compensation Format"},
    {"mcam", "ATI Motion Compensation Format"},
    {"mj2c", "Morgan Motion JPEG2000"},
    {"mjpg", "Motion JPEG"},
    {"mmes", "Matrox MPEG-2 I-Frame"},
    {"mp2a", "MPEG-2 Audio"},
    {"mp2t", "MPEG-2 Transport Stream"},
    {"mp2v", "MPEG-2 Video"},
    {"mp42", "MS MPEG-4"},
    {"mp43", "MS MPEG-4"},
    {"mp4a", "MPEG-4 Audio"},
    {"mp4t", "MPEG-4 Transport Stream"},
    {"mp4v", "MPEG-4 Video"},
    {"mp4s", "MS MPEG-4"},
    {"mpeg", "Chromatic MPEG-1 Video I-Frame"},
    {"mpg4", "MS MPEG-4"},
    {"mpgi", "Sigma Designs MPEG"},
    {"mrca", "FAST Multimedia Mrcodec"},
    {"mrle", "Microsoft RLE"},
    {"msvc", "Microsoft Video 1"},
    {"mszh", "LCL MSZH"},
    {"mtx1", "Matrox MJPEG Variant"},
    {"mtx2", "Matrox MJPEG Variant"},
    {"mtx3", "Matrox MJPEG Variant"},
    {"mtx4", "Matrox MJPEG Variant"},
    {"mtx5", "Matrox MJPEG Variant"},
    {"mtx6", "Matrox MJPEG Variant"},
    {"mtx7", "Matrox MJPEG Variant"},
    {"mtx8", "Matrox MJPEG Variant"},
    {"mtx9", "Matrox MJPEG Variant"},
    {"mwv1", "Aware Motion Wavelets"},
    {"ntn1", "Nogatech Video Compression 1"},
    {"nvds", "Nvidia Texture Format"},
    {"nvhs", "Nvidia Texture Format"},
    {"nvvu", "Nvidia Texture Format"},
    {"nvs0", "Nvidia Texture Format"},
    {"nvs1", "Nvidia Texture Format"},
    {"nvs2", "Nvidia Texture Format"},
    {"nvs3", "Nvidia Texture Format"},
    {"nvs4", "Nvidia Texture Format"},
    {"nvs5", "Nvidia Texture Format"},
    {"nvt0", "Nvidia Texture Format"},
    {"nvt1", "Nvidia Texture Format"},
    {"nvt2", "Nvidia Texture Format"},
    {"nvt3", "Nvidia Texture Format"},
    {"nvt4", "Nvidia Texture Format"},
    {"nvt5", "Nvidia Texture Format"},
    {"pdvc", "I-O Data Digital Video Capture"},
    {"pgvv", "Radius Video Vision"},
    {"phmo", "IBM Photomotion"},
    {"pim1", "Pinnacle Systems MPEG-1"},
    {"pim2", "Pinnacle Systems MPEG-2"},
    {"pimj", "Pegasus Lossless JPEG"},
    {"pixl", "Pinnacle Video XL"},
    {"pvez", "Horizons Technology PowerEZ"},
    {"pvmm", "PacketVideo MPEG-4"},
    {"pvw2", "Pegasus Wavelet 2000"},
    {"qpeg", "Q-Team QPEG"},
    {"rgbt", "32-bit RGB with Alpha"},
    {"rle ", "Run Length Encoded"},
    {"rle4", "Run Length Encoded 4-bit"},
    {"rle8", "Run Length Encoded 8-bit"},
    {"rmp4", "REALmagic MPEG-4"},
    {"rt21", "Intel Real Time Video 2.1"},
    {"rv20", "RealVideo G2"},
    {"rv30", "RealVideo 8"},
    {"rvx ", "Intel RDX"},
    {"s422", "Tekram VideoCap YUV 4:2:2"},
    {"san3", "DivX 3"},
    {"sdcc", "Sun Digital Camera Codec"},
    {"sfmc", "Crystal Net SFM Codec"},
    {"smsc", "Radius SMSC"},
    {"smsd", "Radius SMSD"},
    {"smsv", "WorldConnect Wavelet Video"},
    {"sp54", "SunPlus Aiptek MegaCam"},
    {"spig", "Radius Spigot"},
    {"sqz2", "VXTreme Video Codec V2"},
    {"sv10", "Sorenson Video R1"},
    {"stva", "ST CMOS Imager Data"},
    {"stvb", "ST CMOS Imager Data"},
    {"stvc", "ST CMOS Imager Data"},
    {"stvx", "ST CMOS Imager Data"},
    {"stvy", "ST CMOS Imager Data"},
    {"svq1", "Sorenson Video"},
    {"tlms", "TeraLogic Motion Intraframe Codec"},
    {"tlst", "TeraLogic Motion Intraframe Codec"},
    {"tm20", "Duck TrueMotion 2.0"},
    {"tm2x", "Duck TrueMotion 2X"},
    {"tmic", "TeraLogic Motion Intraframe Codec"},
    {"tmot", "Horizons Technology TrueMotion S"},
    {"tr20", "Duck TrueMotion RT 2.0"},
    {"tscc", "TechSmith Screen Capture"},
    {"tv10", "Tecomac Low-Bit Rate Codec"},
    {"tvjp", "Truevision Targa 2000"},
    {"tvmj", "Truevision Targa 2000 MJPEG"},
    {"ty2c", "Trident Decompression"},
    {"ty2n", "Trident Decompression"},
    {"ty0n", "Trident Decompression"},
    {"ucod", "ClearVideo"},
    {"ulti", "IBM Ultimotion"},
    {"v261", "Lucent VX2000S"},
    {"v655", "Vitec YUV 4:2:2"},
    {"vcr1", "ATI Video 1"},
    {"vcr2", "ATI Video 2"},
    {"vdct", "Vitec Video Maker Pro DIB"},
    {"vdom", "VDOnet VDOWave"},
    {"vdow", "VDOnet VDOLive"},
    {"vdtz", "Darim VideoTizer YUV"},
    {"vgpx", "VGPixel Codec"},
    {"vifp", "VFAPI Codec"},
    {"vids", "YUV 4:2:2 CCIR 601"},
    {"vivo", "Vivo H.263"},
    {"vixl", "Miro Video XL"},
    {"vlv1", "VideoLogic Codec"},
    {"vp30", "On2 VP3"},
    {"vp31", "On2 VP3.1"},
    {"vssv", "VSS Video"},
    {"vx1k", "Lucent VX1000S"},
    {"vx2k", "Lucent VX2000S"},
    {"vxsp", "Lucent VX1000SP"},
    {"vyu9", "ATI YUV"},
    {"vyuy", "ATI YUV"},
    {"wbvc", "Winbond W9960"},
    {"wham", "Microsoft Video 1"},
    {"winx", "Winnov Software Compression"},
    {"wjpg", "Winbond JPEG"},
    {"wnv1", "Winnov Hardware Compression"},
    {"x263", "Xirlink H.263"},
    {"xvid", "XVID MPEG-4"},
    {"xlv0", "NetXL Video"},
    {"xmpg", "Xing MPEG I-Frame"},
    {"xwv0", "XiWave Video"},
    {"xwv1", "XiWave Video"},
    {"xwv2", "XiWave Video"},
    {"xwv3", "XiWave Video"},
    {"xwv4", "XiWave Video"},
    {"xwv5", "XiWave Video"},
    {"xwv6", "XiWave Video"},
    {"xwv7", "XiWave Video"},
    {"xwv8", "XiWave Video"},
    {"xwv9", "XiWave Video"},
    {"y411", "YUV 4:1:1 Packed"},
    {"y41p", "Brooktree YUV 4:1:1"},
    {"yc12", "Intel YUV12"},
    {"yuv8", "Winnov Caviar YUV8"},
    {"yuy2", "RAW YUV 4:2:2"},
    {"yuyv", "Canopus YUV"},
    {"zpeg", "Metheus Video Zipper"},
    {"zygo", "ZyGoVideo"},
};

struct TagEntry {
    int tag;
    const char *name;
};

constexpr TagEntry kWaveTags[] = {
    {1, "PCM"},
    {2, "ADPCM"},
    {3, "IEEE_FLOAT"},
    {5, "IBM_CVSD"},
    {6, "ALAW"},
    {7, "MULAW"},
    {16, "OKI_ADPCM"},
    {17, "DVI_ADPCM"},
    {18, "MEDIASPACE_ADPCM"},
    {19, "SIERRA_ADPCM"},
    {20, "G723_ADPCM"},
    {21, "DIGISTD"},
    {22, "DIGIFIX"},
    {23, "DIALOGIC_OKI_ADPCM"},
    {24, "MEDIAVISION_ADPCM"},
    {32, "YAMAHA_ADPCM"},
    {33, "SONARC"},
    {34, "DSPGROUP_TRUESPEECH"},
    {35, "ECHOSC1"},
    {36, "AUDIOFILE_AF36"},
    {37, "APTX"},
    {38, "AUDIOFILE_AF10"},
    {48, "DOLBY_AC2"},
    {49, "GSM610"},
    {50, "MSNAUDIO"},
    {51, "ANTEX_ADPCME"},
    {52, "CONTROL_RES_VQLPC"},
    {53, "DIGIREAL"},
    {54, "DIGIADPCM"},
    {55, "CONTROL_RES_CR10"},
    {56, "NMS_VBXADPCM"},
    {57, "CS_IMAADPCM"},
    {58, "ECHOSC3"},
    {59, "ROCKWELL_ADPCM"},
    {60, "ROCKWELL_DIGITALK"},
    {61, "XEBEC"},
    {64, "G721_ADPCM"},
    {65, "G728_CELP"},
    {80, "MPEG"},
    {85, "MPEG Layer-3"},
    {96, "CIRRUS"},
    {97, "ESPCM"},
    {98, "VOXWARE"},
    {99, "CANOPUS_ATRAC"},
    {100, "G726_ADPCM"},
    {101, "G722_ADPCM"},
    {102, "DSAT"},
    {103, "DSAT_DISPLAY"},
    {117, "VOXWARE"},
    {128, "SOFTSOUND"},
    {256, "RHETOREX_ADPCM"},
    {512, "CREATIVE_ADPCM"},
    {514, "CREATIVE_FASTSPEECH8"},
    {515, "CREATIVE_FASTSPEECH10"},
    {544, "QUARTERDECK"},
    {768, "FM_TOWNS_SND"},
    {1024, "BTV_DIGITAL"},
    {4096, "OLIGSM"},
    {4097, "OLIADPCM"},
    {4098, "OLICELP"},
    {4099, "OLISBC"},
    {4100, "OLIOPR"},
    {4352, "LH_CODEC"},
    {5120, "NORRIS"},
    {8192, "AC3 Dolby Laboratories, Inc"},
};

// Subtype names by the field they are written to.
constexpr const char *kVideoSubtypes[] = {"CLPL",
                                          "YUYV",
                                          "IYUV",
                                          "YVU9",
                                          "Y411",
                                          "Y41P",
                                          "YUY2",
                                          "YVYU",
                                          "UYVY",
                                          "Y211",
                                          "YV12",
                                          "CLJR",
                                          "IF09",
                                          "CPLA",
                                          "MJPG",
                                          "TVMJ",
                                          "WAKE",
                                          "CFCC",
                                          "IJPG",
                                          "Plum",
                                          "DVCS",
                                          "DVSD",
                                          "MDVF",
                                          "RGB1",
                                          "RGB4",
                                          "RGB8",
                                          "RGB565",
                                          "RGB555",
                                          "RGB24",
                                          "RGB32",
                                          "ARGB32",
                                          "Overlay",
                                          "MPEG1Packet",
                                          "MPEG1Payload",
                                          "MPEG1System",
                                          "MPEG1VideoCD",
                                          "MPEG1Video",
                                          "Avi",
                                          "Asf",
                                          "QTMovie",
                                          "QTRpza",
                                          "QTSmc",
                                          "QTRle",
                                          "QTJpeg",
                                          "dvsd_",
                                          "dvhd",
                                          "dvsl",
                                          "DssVideo",
                                          "VPVideo",
                                          "VPVBI",
                                          "MPEG2_VIDEO",
                                          "MPEG2_PROGRAM",
                                          "MPEG2_TRANSPORT",
                                          "DVD_SUBPICTURE",
                                          "MS-MPEG4",
                                          "DIVX"};
constexpr const char *kAudioSubtypes[] = {"MPEG1AudioPayload",
                                          "MPEG1Audio",
                                          "PCMAudio_Obsolete",
                                          "PCM",
                                          "WAVE",
                                          "AU",
                                          "AIFF",
                                          "DRM_Audio",
                                          "DOLBY_AC3_SPDIF",
                                          "RAW_SPORT",
                                          "SPDIF_TAG_241h",
                                          "DssAudio",
                                          "MPEG2_AUDIO",
                                          "DOLBY_AC3",
                                          "DVD_LPCM_AUDIO",
                                          "DTS",
                                          "SDDS",
                                          "VOXWARE_MetaSound"};
constexpr const char *kOtherSubtypes[] = {
    "Line21_BytePair", "Line21_GOPPacket", "Line21_VBIRawData", "IEEE_FLOAT", "PCI", "DSI",
    "PROVIDER"};

template <size_t N> bool listed(const char *const (&names)[N], const QString &name) {
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char *entry) { return name == QLatin1String(entry); });
}

// Video subtypes that are FourCC codes, with the names they are shown under.
QString subtypeForFourCC(const QString &fourCC) {
    if (fourCC == QLatin1String("dvsd"))
        return QStringLiteral("dvsd_");
    if (fourCC == QLatin1String("MP42"))
        return QStringLiteral("MS-MPEG4");
    if (fourCC == QLatin1String("I420"))
        return QStringLiteral("IYUV");
    static const char *const fourCCSubtypes[] = {
        "CLPL", "YUYV", "IYUV", "YVU9", "Y411", "Y41P", "YUY2", "YVYU", "UYVY",
        "Y211", "YV12", "CLJR", "IF09", "CPLA", "MJPG", "TVMJ", "WAKE", "CFCC",
        "IJPG", "Plum", "DVCS", "DVSD", "MDVF", "dvhd", "dvsl", "DIVX"};
    for (const char *entry : fourCCSubtypes)
        if (fourCC == QLatin1String(entry))
            return fourCC;
    return {};
}

enum class Major { Video, Audio, Text, Unknown };
enum class Format { None, VideoInfo, WaveFormatEx, MpegVideo, Mpeg2Video, Named };

// One stream as the Windows media detector would have typed it.
struct StreamType {
    Major major = Major::Unknown;
    QString subtype;
    Format format = Format::None;
    QString formatName; // for Format::Named
    QString fourCC;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int waveTag = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
};

QString structureName(const GstStructure *s) {
    return QString::fromLatin1(gst_structure_get_name(s));
}

int intField(const GstStructure *s, const char *field, int fallback = 0) {
    int value = fallback;
    if (!gst_structure_get_int(s, field, &value))
        return fallback;
    return value;
}

QString fourCCText(guint32 code) {
    QString text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = char((code >> shift) & 0xff);
        if (c == 0)
            break;
        text += QLatin1Char(c);
    }
    return text;
}

int rawVideoBits(const GstStructure *s) {
    const gchar *format = gst_structure_get_string(s, "format");
    if (!format)
        return 0;
    const GstVideoFormatInfo *info =
        gst_video_format_get_info(gst_video_format_from_string(format));
    if (!info || GST_VIDEO_FORMAT_INFO_FORMAT(info) == GST_VIDEO_FORMAT_UNKNOWN)
        return 0;
    if (GST_VIDEO_FORMAT_INFO_N_PLANES(info) == 1)
        return GST_VIDEO_FORMAT_INFO_PSTRIDE(info, 0) * 8;
    double bits = 0;
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info); ++c)
        bits += double(GST_VIDEO_FORMAT_INFO_DEPTH(info, c)) /
                double((1 << GST_VIDEO_FORMAT_INFO_W_SUB(info, c)) *
                       (1 << GST_VIDEO_FORMAT_INFO_H_SUB(info, c)));
    return int(std::lround(bits));
}

// Raw pictures: the DirectShow subtype and the bitmap compression code.
void typeRawVideo(const GstStructure *s, StreamType &t) {
    const QString format = QString::fromLatin1(gst_structure_get_string(s, "format"));
    struct Raw {
        const char *format;
        const char *subtype;
        const char *fourCC; // empty for uncompressed RGB
    };
    static constexpr Raw raws[] = {
        {"I420", "IYUV", "IYUV"}, {"YV12", "YV12", "YV12"}, {"YUY2", "YUY2", "YUY2"},
        {"UYVY", "UYVY", "UYVY"}, {"YVYU", "YVYU", "YVYU"}, {"YVU9", "YVU9", "YVU9"},
        {"IYU1", "Y411", "Y411"}, {"RGB16", "RGB565", ""},  {"RGB15", "RGB555", ""},
        {"BGR", "RGB24", ""},     {"BGRx", "RGB32", ""},    {"BGRA", "ARGB32", ""},
        {"GRAY8", "RGB8", ""},
    };
    for (const Raw &raw : raws) {
        if (format == QLatin1String(raw.format)) {
            t.subtype = QLatin1String(raw.subtype);
            t.fourCC = QLatin1String(raw.fourCC);
            break;
        }
    }
    t.bitsPerPixel = rawVideoBits(s);
}

// Compressed pictures: the FourCC a Video for Windows header would carry.
QString compressedFourCC(const GstStructure *s) {
    const QString name = structureName(s);
    const auto version = [s](const char *field) { return intField(s, field); };
    if (name.startsWith(QLatin1String("video/x-gst-fourcc-")))
        return name.mid(int(std::strlen("video/x-gst-fourcc-")));
    if (name == QLatin1String("video/x-avi-unknown")) {
        guint code = 0;
        if (gst_structure_get_uint(s, "fourcc", &code))
            return fourCCText(code);
        return {};
    }
    if (const gchar *format = gst_structure_get_string(s, "format");
        format && name == QLatin1String("video/x-wmv"))
        return QString::fromLatin1(format);
    if (name == QLatin1String("image/jpeg"))
        return QStringLiteral("MJPG");
    if (name == QLatin1String("video/x-divx")) {
        switch (version("divxversion")) {
        case 3:
            return QStringLiteral("DIV3");
        case 4:
            return QStringLiteral("DIVX");
        default:
            return QStringLiteral("DX50");
        }
    }
    if (name == QLatin1String("video/x-xvid"))
        return QStringLiteral("XVID");
    if (name == QLatin1String("video/x-msmpeg")) {
        switch (version("msmpegversion")) {
        case 41:
            return QStringLiteral("MPG4");
        case 42:
            return QStringLiteral("MP42");
        default:
            return QStringLiteral("MP43");
        }
    }
    if (name == QLatin1String("video/mpeg") && version("mpegversion") == 4)
        return QStringLiteral("MP4V");
    if (name == QLatin1String("video/x-h263"))
        return QStringLiteral("H263");
    if (name == QLatin1String("video/x-h264"))
        return QStringLiteral("H264");
    if (name == QLatin1String("video/x-h265"))
        return QStringLiteral("HEVC");
    if (name == QLatin1String("video/x-wmv"))
        return QStringLiteral("WMV") + QString::number(std::max(1, version("wmvversion")));
    if (name == QLatin1String("video/x-cinepak"))
        return QStringLiteral("cvid");
    if (name == QLatin1String("video/x-indeo")) {
        switch (version("indeoversion")) {
        case 3:
            return QStringLiteral("IV32");
        case 4:
            return QStringLiteral("IV41");
        default:
            return QStringLiteral("IV50");
        }
    }
    if (name == QLatin1String("video/x-huffyuv"))
        return QStringLiteral("HFYU");
    if (name == QLatin1String("video/x-dv"))
        return QStringLiteral("dvsd");
    if (name == QLatin1String("video/x-svq") && version("svqversion") == 1)
        return QStringLiteral("SVQ1");
    if (name == QLatin1String("video/x-flash-video"))
        return QStringLiteral("FLV1");
    if (name == QLatin1String("video/x-vp3"))
        return QStringLiteral("VP31");
    if (name == QLatin1String("video/x-theora"))
        return QStringLiteral("theo");
    if (name == QLatin1String("video/x-vp8"))
        return QStringLiteral("VP80");
    if (name == QLatin1String("video/x-vp9"))
        return QStringLiteral("VP90");
    if (name == QLatin1String("video/x-av1"))
        return QStringLiteral("AV01");
    if (name == QLatin1String("video/x-msvideocodec"))
        return QStringLiteral("MSVC");
    if (name == QLatin1String("video/x-rle"))
        return intField(s, "depth") == 4 ? QStringLiteral("RLE4") : QStringLiteral("RLE8");
    return {};
}

void typeVideo(const GstStructure *s, GstDiscovererVideoInfo *info, StreamType &t) {
    t.major = Major::Video;
    t.width = int(gst_discoverer_video_info_get_width(info));
    t.height = int(gst_discoverer_video_info_get_height(info));
    const QString name = structureName(s);
    const int mpegVersion = intField(s, "mpegversion");
    if (name == QLatin1String("video/x-raw")) {
        t.format = Format::VideoInfo;
        typeRawVideo(s, t);
        return;
    }
    // Compressed pictures decode to 24-bit pictures unless the stream says otherwise.
    t.bitsPerPixel = intField(s, "bpp", intField(s, "depth", 24));
    if (name == QLatin1String("video/mpeg") && (mpegVersion == 1 || mpegVersion == 2)) {
        t.format = mpegVersion == 1 ? Format::MpegVideo : Format::Mpeg2Video;
        t.subtype =
            mpegVersion == 1 ? QStringLiteral("MPEG1Payload") : QStringLiteral("MPEG2_VIDEO");
        return;
    }
    t.format = Format::VideoInfo;
    t.fourCC = compressedFourCC(s);
    t.subtype = subtypeForFourCC(t.fourCC);
}

int waveTagFor(const GstStructure *s) {
    const QString name = structureName(s);
    if (name == QLatin1String("audio/x-raw")) {
        const gchar *format = gst_structure_get_string(s, "format");
        return format && format[0] == 'F' ? 3 : 1;
    }
    // Uncompressed samples have no parser: the discoverer names them by their container.
    if (name == QLatin1String("audio/x-wav") || name == QLatin1String("audio/x-aiff") ||
        name == QLatin1String("audio/x-au"))
        return 1;
    if (name == QLatin1String("audio/mpeg")) {
        if (intField(s, "mpegversion", 1) != 1)
            return 0xff; // AAC
        return intField(s, "layer", 3) == 3 ? 85 : 80;
    }
    if (name == QLatin1String("audio/x-alaw"))
        return 6;
    if (name == QLatin1String("audio/x-mulaw"))
        return 7;
    if (name == QLatin1String("audio/x-adpcm")) {
        const QString layout = QString::fromLatin1(gst_structure_get_string(s, "layout"));
        if (layout == QLatin1String("microsoft"))
            return 2;
        if (layout == QLatin1String("dvi") || layout == QLatin1String("ima"))
            return 17;
        if (layout == QLatin1String("oki"))
            return 16;
        if (layout == QLatin1String("yamaha"))
            return 32;
        if (layout == QLatin1String("g726"))
            return 100;
        return 0;
    }
    if (name == QLatin1String("audio/x-gsm") || name == QLatin1String("audio/ms-gsm"))
        return 49;
    if (name == QLatin1String("audio/x-truespeech"))
        return 34;
    if (name == QLatin1String("audio/G722"))
        return 101;
    if (name == QLatin1String("audio/x-ac3") || name == QLatin1String("audio/ac3"))
        return 8192;
    if (name == QLatin1String("audio/x-dts"))
        return 8193;
    if (name == QLatin1String("audio/x-wma"))
        return 0x160 + std::max(0, intField(s, "wmaversion", 1) - 1);
    if (name == QLatin1String("audio/x-vorbis"))
        return 0x674f;
    if (name == QLatin1String("audio/x-flac"))
        return 0xf1ac;
    return 0;
}

void typeAudio(const GstStructure *s, GstDiscovererAudioInfo *info, StreamType &t) {
    t.major = Major::Audio;
    const QString name = structureName(s);
    t.sampleRate = int(gst_discoverer_audio_info_get_sample_rate(info));
    t.channels = int(gst_discoverer_audio_info_get_channels(info));
    t.bitsPerSample = int(gst_discoverer_audio_info_get_depth(info));
    if (name == QLatin1String("audio/x-lpcm")) {
        t.subtype = QStringLiteral("DVD_LPCM_AUDIO");
        t.format = Format::Named;
        t.formatName = QStringLiteral("DVD_LPCMAudio");
        return;
    }
    t.format = Format::WaveFormatEx;
    t.waveTag = waveTagFor(s);
    switch (t.waveTag) {
    case 1:
        t.subtype = QStringLiteral("PCM");
        break;
    case 3:
        t.subtype = QStringLiteral("IEEE_FLOAT");
        break;
    case 80:
        t.subtype = QStringLiteral("MPEG1AudioPayload");
        break;
    case 117:
        t.subtype = QStringLiteral("VOXWARE_MetaSound");
        break;
    case 8192:
        t.subtype = QStringLiteral("DOLBY_AC3");
        break;
    case 8193:
        t.subtype = QStringLiteral("DTS");
        break;
    default:
        break;
    }
}

StreamType typeStream(GstDiscovererStreamInfo *stream) {
    StreamType t;
    const GstMiniObjectPtr<GstCaps> caps(gst_discoverer_stream_info_get_caps(stream));
    const GstStructure *s =
        caps && gst_caps_get_size(caps.get()) > 0 ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    if (GST_IS_DISCOVERER_VIDEO_INFO(stream) && s)
        typeVideo(s, GST_DISCOVERER_VIDEO_INFO(stream), t);
    else if (GST_IS_DISCOVERER_AUDIO_INFO(stream) && s)
        typeAudio(s, GST_DISCOVERER_AUDIO_INFO(stream), t);
    else if (GST_IS_DISCOVERER_SUBTITLE_INFO(stream))
        t.major = Major::Text;
    return t;
}

void writeStream(const StreamType &t, const QString &length, EnumVid &out) {
    using namespace enumvid;
    out[Length] = length;
    switch (t.major) {
    case Major::Video:
        out[VideoMajor] = QStringLiteral("Video");
        break;
    case Major::Audio:
        out[AudioMajor] = QStringLiteral("Audio");
        break;
    case Major::Text:
        out[OtherMajor] = QStringLiteral("Text");
        break;
    case Major::Unknown:
        out[OtherMajor] = QStringLiteral("Unknown");
        break;
    }
    if (!t.subtype.isEmpty() && listed(kVideoSubtypes, t.subtype))
        out[VideoSubtype] = t.subtype;
    else if (!t.subtype.isEmpty() && listed(kAudioSubtypes, t.subtype))
        out[AudioSubtype] = t.subtype;
    else if (!t.subtype.isEmpty() && listed(kOtherSubtypes, t.subtype))
        out[OtherSubtype] = t.subtype;
    else
        out[OtherSubtype] = QStringLiteral("UnKnown ");

    const auto number = [](int value) { return QString::number(value); };
    switch (t.format) {
    case Format::None:
        break;
    case Format::VideoInfo:
        out[Width] = number(t.width);
        out[Height] = number(t.height);
        out[BitsPerPixel] = number(t.bitsPerPixel);
        out[FourCC] = t.fourCC;
        out[Codec] = CodecNameForFourCC(t.fourCC);
        break;
    case Format::WaveFormatEx:
        out[AudioFormat] = WaveFormatTagName(t.waveTag);
        out[SampleRate] = number(t.sampleRate);
        out[Bitrate] = number(t.bitsPerSample * t.sampleRate);
        out[Channels] = number(t.channels);
        break;
    case Format::MpegVideo:
    case Format::Mpeg2Video: {
        const int first = t.format == Format::MpegVideo ? Mpeg1Width : Mpeg2Width;
        out[size_t(first)] = number(t.width);
        out[size_t(first + 1)] = number(t.height);
        out[size_t(first + 2)] = number(t.bitsPerPixel);
        out[size_t(first + 3)] = t.fourCC;
        break;
    }
    case Format::Named:
        out[OtherFormat] = t.formatName;
        break;
    }
}

struct Discovery {
    GObjectPtr<GstDiscovererInfo> info;
    QList<GstDiscovererStreamInfo *> streams; // borrowed from list
    GList *list = nullptr;

    Discovery() = default;
    Discovery(const Discovery &) = delete;
    Discovery &operator=(const Discovery &) = delete;
    ~Discovery() {
        if (list)
            gst_discoverer_stream_info_list_free(list);
    }
};

enum class DiscoverResult { Opened, NoDetector, Failed };

// Each describing thread keeps a discoverer, started once on a context of the thread's own:
// building one (its pipeline and decoding bin) and starting it were a good part of the time a
// small file took to describe. The discoverer runs in its asynchronous form, dispatched only
// while a description is asked for, so nothing else of the thread runs meanwhile and the
// library never waits inside a call of ours.
class ThreadDiscoverer {
public:
    ThreadDiscoverer() : m_context(g_main_context_new()) {}
    ~ThreadDiscoverer() {
        if (m_discoverer) {
            g_main_context_push_thread_default(m_context);
            gst_discoverer_stop(m_discoverer.get());
            g_signal_handlers_disconnect_by_data(m_discoverer.get(), &m_outcome);
            g_main_context_pop_thread_default(m_context);
            m_discoverer.reset();
        }
        g_main_context_unref(m_context);
    }
    ThreadDiscoverer(const ThreadDiscoverer &) = delete;
    ThreadDiscoverer &operator=(const ThreadDiscoverer &) = delete;

    // False, with *error, when GStreamer has no discoverer.
    bool ready(GstClockTime timeout, GError **error) {
        if (!m_discoverer) {
            m_discoverer.reset(gst_discoverer_new(timeout, error));
            if (!m_discoverer)
                return false;
            g_signal_connect(m_discoverer.get(), "discovered", G_CALLBACK(onDiscovered),
                             &m_outcome);
            g_signal_connect(m_discoverer.get(), "finished", G_CALLBACK(onFinished), &m_outcome);
            g_main_context_push_thread_default(m_context);
            gst_discoverer_start(m_discoverer.get());
            g_main_context_pop_thread_default(m_context);
        }
        g_object_set(m_discoverer.get(), "timeout", timeout, nullptr);
        return true;
    }

    // The info and *error are the caller's.
    GstDiscovererInfo *discover(const gchar *uri, GError **error) {
        m_outcome = Outcome{};
        g_main_context_push_thread_default(m_context);
        if (gst_discoverer_discover_uri_async(m_discoverer.get(), uri)) {
            while (!m_outcome.finished)
                g_main_context_iteration(m_context, TRUE);
        } else {
            qCWarning(lcMedia) << "the discoverer did not take" << uri;
        }
        g_main_context_pop_thread_default(m_context);
        if (error)
            *error = m_outcome.error;
        else
            g_clear_error(&m_outcome.error);
        return m_outcome.info;
    }

private:
    struct Outcome {
        GstDiscovererInfo *info = nullptr;
        GError *error = nullptr;
        bool finished = false;
    };
    static void onDiscovered(GstDiscoverer *, GstDiscovererInfo *info, GError *failure,
                             gpointer data) {
        auto *o = static_cast<Outcome *>(data);
        if (o->info || o->error)
            return;
        o->info = info ? GST_DISCOVERER_INFO(g_object_ref(info)) : nullptr;
        o->error = failure ? g_error_copy(failure) : nullptr;
    }
    static void onFinished(GstDiscoverer *, gpointer data) {
        static_cast<Outcome *>(data)->finished = true;
    }

    GMainContext *m_context;
    GObjectPtr<GstDiscoverer> m_discoverer;
    Outcome m_outcome;
};

ThreadDiscoverer &threadDiscoverer() {
    thread_local ThreadDiscoverer discoverer;
    return discoverer;
}

// Opens the file with the thread's discoverer; the elementary streams in the order found.
DiscoverResult discover(const QString &path, int timeout_ms, Discovery &out) {
    GError *rawError = nullptr;
    ThreadDiscoverer &discoverer = threadDiscoverer();
    const bool ready =
        discoverer.ready(GstClockTime(std::max(1, timeout_ms)) * GST_MSECOND, &rawError);
    GErrorPtr error(rawError);
    if (!ready) {
        qCWarning(lcMedia) << "no discoverer:" << (error ? error->message : "unknown error");
        return DiscoverResult::NoDetector;
    }
    rawError = nullptr;
    const GCharPtr uri(gst_filename_to_uri(QFile::encodeName(path).constData(), &rawError));
    error.reset(rawError);
    if (!uri)
        return DiscoverResult::Failed;
    rawError = nullptr;
    out.info.reset(discoverer.discover(uri.get(), &rawError));
    error.reset(rawError);
    if (!out.info)
        return DiscoverResult::Failed;
    const GstDiscovererResult result = gst_discoverer_info_get_result(out.info.get());
    if (result != GST_DISCOVERER_OK && result != GST_DISCOVERER_MISSING_PLUGINS) {
        qCDebug(lcMedia) << "cannot describe" << path << int(result)
                         << (error ? error->message : "");
        return DiscoverResult::Failed;
    }
    out.list = gst_discoverer_info_get_stream_list(out.info.get());
    for (GList *item = out.list; item; item = item->next) {
        auto *stream = static_cast<GstDiscovererStreamInfo *>(item->data);
        if (!GST_IS_DISCOVERER_CONTAINER_INFO(stream))
            out.streams.append(stream);
    }
    // A stream list that names no stream at all (a type found but nothing inside) is no media.
    return out.streams.isEmpty() ? DiscoverResult::Failed : DiscoverResult::Opened;
}

} // namespace

bool describedOk(const EnumVid &description) {
    const QString &word = description[enumvid::VideoMajor];
    return word != kFileNotFound && word != kDescribeError;
}

EnumVid DescribeMedia(const QString &path, int timeout_ms) {
    EnumVid out;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || !file.isFile()) {
        out[enumvid::VideoMajor] = kFileNotFound;
        return out;
    }
    Discovery discovery;
    switch (discover(path, timeout_ms, discovery)) {
    case DiscoverResult::NoDetector:
        return out;
    case DiscoverResult::Failed:
        out[enumvid::VideoMajor] = kDescribeError;
        return out;
    case DiscoverResult::Opened:
        break;
    }
    const GstClockTime duration = gst_discoverer_info_get_duration(discovery.info.get());
    const qint64 seconds =
        GST_CLOCK_TIME_IS_VALID(duration) ? qint64(std::llround(double(duration) / GST_SECOND)) : 0;
    const QString length = FormatDuration(seconds);
    for (GstDiscovererStreamInfo *stream : std::as_const(discovery.streams))
        writeStream(typeStream(stream), length, out);
    return out;
}

bool HasSingleStream(const QString &path, int timeout_ms) {
    if (!QFileInfo(path).isFile())
        return false;
    Discovery discovery;
    return discover(path, timeout_ms, discovery) == DiscoverResult::Opened &&
           discovery.streams.size() == 1;
}

QString CodecNameForFourCC(const QString &fourCC) {
    const QString key = fourCC.toLower();
    for (const CodecEntry &entry : kCodecs)
        if (key == QLatin1String(entry.key))
            return QLatin1String(entry.name);
    return QStringLiteral("Unknown Codec");
}

int codecTableSize() {
    return int(std::size(kCodecs));
}

QString FormatDuration(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    const auto two = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (seconds < 3600)
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QString WaveFormatTagName(int tag) {
    for (const TagEntry &entry : kWaveTags)
        if (entry.tag == tag)
            return QLatin1String(entry.name);
    return QStringLiteral("Unknown");
}

} // namespace zuv
