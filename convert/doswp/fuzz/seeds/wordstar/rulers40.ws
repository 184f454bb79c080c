.RR--L----!----#----P-----R
.LM 5
.RM 60
.TB 10,#20
Text under a ruler and margins,ç
with a tab	and a decimal	1.5 here.
.OC ON
A centred line
.OC OFF
.CW 12
.LH 8
Last words.
