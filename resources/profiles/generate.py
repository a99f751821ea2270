#!/usr/bin/env python3
"""Writes the 25 base stream profiles (.prx, UTF-16LE with a byte-order mark).

The patching searches for exact attribute texts (right="384", bitrate="4799000", ...), so every
attribute is written as name="value" with no blanks around the equals sign. Run from this folder.
"""

AUDIO_TYPE = "{73647561-0000-0010-8000-00AA00389B71}"
VIDEO_TYPE = "{73646976-0000-0010-8000-00AA00389B71}"
WMA2 = "{00000161-0000-0010-8000-00AA00389B71}"

# suffix -> (bitrate, rate, bytes/s, block align, codec data) with video / audio only
AUDIO_AV = {
    "_22kbits": (22008, 22050, 2751, 894, "004400000F00F90D0000"),
    "_64kbits": (64040, 44100, 8005, 1487, "008800000F00792E0000"),
    "_128kbits": (128040, 44100, 16005, 2973, "008800000F00E95C0000"),
    "_320kbits": (320032, 44100, 40004, 7431, "008800000F0039E80000"),
}
AUDIO_ONLY = {
    "_22kbits": (22008, 22050, 2751, 1022, "004400000F00F90F0000"),
    "_64kbits": (64024, 44100, 8003, 2973, "008800000F00752E0000"),
    "_128kbits": (128016, 44100, 16002, 5945, "008800000F00E55C0000"),
    "_320kbits": (320008, 44100, 40001, 14861, "008800000F0035E80000"),
}
# prefix -> (video subtype, fourcc, description); None: no video stream
PREFIXES = {
    "av_v9_standard": ("{33564D57-0000-0010-8000-00AA00389B71}", "WMV3",
                       "ZUV Player Standard Audio / Video V9"),
    "av_v8_standard": ("{32564D57-0000-0010-8000-00AA00389B71}", "WMV2",
                       "ZUV Player Standard Audio / Video V8"),
    "av_v7_standard": ("{31564D57-0000-0010-8000-00AA00389B71}", "WMV1",
                       "ZUV Player Standard Audio / Video V7"),
    "av_v1_standard": ("{5334504D-0000-0010-8000-00AA00389B71}", "MP4S",
                       "ZUV Player Standard Audio / Video V1"),
    "av_v9_screen": ("{3253534D-0000-0010-8000-00AA00389B71}", "MSS2",
                     "ZUV Player Screen Audio / Video V9"),
    "a_v9_standard": (None, None, "ZUV Player Standard Audio V9"),
}
SUFFIXES = ["_22kbits", "_64kbits", "_128kbits", "_320kbits"]


def audio_stream(params):
    bitrate, rate, bps, align, codec = params
    return (
        f'  <streamconfig majortype="{AUDIO_TYPE}" streamnumber="1" streamname="Audio Stream" '
        f'inputname="Audio409" bitrate="{bitrate}" bufferwindow="5000" reliabletransport="0" '
        f'decodercomplexity="" rfc1766langid="en-us">\r\n'
        f'    <wmmediatype subtype="{WMA2}" bfixedsizesamples="1" btemporalcompression="0" '
        f'lsamplesize="{align}">\r\n'
        f'      <waveformatex wFormatTag="353" nChannels="2" nSamplesPerSec="{rate}" '
        f'nAvgBytesPerSec="{bps}" nBlockAlign="{align}" wBitsPerSample="16" '
        f'codecdata="{codec}"/>\r\n'
        f'    </wmmediatype>\r\n'
        f'  </streamconfig>\r\n')


def video_stream(number, subtype, fourcc):
    return (
        f'  <streamconfig majortype="{VIDEO_TYPE}" streamnumber="{number}" '
        f'streamname="Video Stream" inputname="Video409" bitrate="4799000" bufferwindow="5000" '
        f'reliabletransport="0" decodercomplexity="AU" rfc1766langid="en-us">\r\n'
        f'    <videomediaprops maxkeyframespacing="30000000" quality="85"/>\r\n'
        f'    <wmmediatype subtype="{subtype}" bfixedsizesamples="0" btemporalcompression="1" '
        f'lsamplesize="0">\r\n'
        f'      <videoinfoheader dwbitrate="4799000" dwbiterrorrate="0" '
        f'avgtimeperframe="399999">\r\n'
        f'        <rcsource left="0" top="0" right="384" bottom="288"/>\r\n'
        f'        <rctarget left="0" top="0" right="384" bottom="288"/>\r\n'
        f'        <bitmapinfoheader biwidth="384" biheight="288" biplanes="1" bibitcount="24" '
        f'bicompression="{fourcc}" bisizeimage="0" bixpelspermeter="0" biypelspermeter="0" '
        f'biclrused="0" biclrimportant="0"/>\r\n'
        f'      </videoinfoheader>\r\n'
        f'    </wmmediatype>\r\n'
        f'  </streamconfig>\r\n')


def profile(description, body):
    return (f'<profile version="589824" storageformat="1" name="ZUV Player Broadcasting System" '
            f'description="{description}">\r\n{body}</profile>\r\n')


def write(name, text):
    with open(name.upper() + ".prx", "wb") as out:
        out.write(b"\xff\xfe" + text.encode("utf-16-le"))


for prefix, (subtype, fourcc, description) in PREFIXES.items():
    for suffix in SUFFIXES:
        if subtype is None:
            body = audio_stream(AUDIO_ONLY[suffix])
        else:
            body = audio_stream(AUDIO_AV[suffix]) + video_stream(2, subtype, fourcc)
        write(prefix + suffix, profile(description, body))
write("v_v9_screen", profile("ZUV Player Screen Video V9",
                             video_stream(1, "{3253534D-0000-0010-8000-00AA00389B71}", "MSS2")))
