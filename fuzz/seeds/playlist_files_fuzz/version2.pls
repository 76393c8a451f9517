[playlist]
File1=seg000.mp3
Title1=Quorbel Tones - First
Length1=1
File2=sub\inner.wav
Title2=
Length2=-1
File3=seg001.mp3
Title3=Third Title
Length3=1
NumberOfEntries=3
Version=2
