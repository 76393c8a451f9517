[playlist]
NumberOfEntries=99999999
File1="C:\x.mp3"
Title1=t
File99999998=\\srv\share\y.ogg
