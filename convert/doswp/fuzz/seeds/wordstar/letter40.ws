.MT 6
.MB 4
.PL 60
.. a comment line
A letteÚ with bol‰ andç
underlineì wrapped over two lines.
Justified †text in a second paragraph thatç
the word processor filled with soft spaces.
.HE The head # page
.H2 its second line
Merge &@& and &x& stay.
.PA
Second page, a soft hyç
phen and a tab	here.
