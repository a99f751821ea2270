/media/cd/été.mkv
/media/cd/ok.mkv


/media/cd/Ã©tÃ©.mkv