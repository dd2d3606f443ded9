// Dates are Float days since 1899-12-30.
var d: Float := EncodeDate(2010, 5, 5);
var y, m, dd: Integer;
SendLn(Trunc(d));                                  // expect: 40303
SendLn(EncodeDate(1899, 12, 30));                  // expect: 0
SendLn(DateToStr(d));                              // expect: 05/05/2010
SendLn(FormatDateTime('yyyy-mm-dd', d));           // expect: 2010-05-05
SendLn(FormatDateTime('d "de" mmmm "de" yyyy', d)); // expect: 5 de mayo de 2010
SendLn(FormatDateTime('dddd ddd', d));             // expect: miércoles mié
d := d + EncodeTime(14, 5, 9, 0);
SendLn(FormatDateTime('hh:nn:ss', d));             // expect: 14:05:09
SendLn(FormatDateTime('h:mm am/pm', d));           // expect: 2:05 pm
// The am/pm marker takes the case of the pattern's own letters.
SendLn(FormatDateTime('h:mm AM/PM', d));           // expect: 2:05 PM
SendLn(FormatDateTime('h:mm Am/Pm', d));           // expect: 2:05 Pm
SendLn(FormatDateTime('h:mm A/P', d));             // expect: 2:05 P
SendLn(FormatDateTime('h:mm a/p', d));             // expect: 2:05 p
SendLn(FormatDateTime('hh:nn AM/PM a/p', d - 0.5)); // expect: 02:05 AM a
SendLn(TimeToStr(d));                              // expect: 14:05:09
SendLn(DateTimeToStr(d));                          // expect: 05/05/2010 14:05:09
DecodeDate(IncMonth(EncodeDate(2012, 1, 31)), y, m, dd);
SendLn(Format('%d-%d-%d', [y, m, dd]));            // expect: 2012-2-29
DecodeDate(IncMonth(EncodeDate(2012, 3, 15), -3), y, m, dd);
SendLn(Format('%d-%d-%d', [y, m, dd]));            // expect: 2011-12-15
SendLn(IsLeapYear(1900));                          // expect: False
SendLn(IsLeapYear(2000));                          // expect: True
SendLn(DayOfWeek(EncodeDate(2010, 5, 5)));         // expect: 4
SendLn(Date <= Now);                               // expect: True
SendLn((Time >= 0) and (Time < 1));                // expect: True
