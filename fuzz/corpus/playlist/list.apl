/home/ann/Films/Holiday.mkv
/home/ann/Music/Café del Mar.mp3
relative/clip.avi
