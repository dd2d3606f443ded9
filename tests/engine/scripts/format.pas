// Format and the real-number texts.
SendLn(Format('%d-%s-%.2f', [7, 'x', 3.14]));  // expect: 7-x-3.14
SendLn(Format('[%5d|%-5d|%.3d]', [42, 42, 7])); // expect: [   42|42   |007]
SendLn(Format('%x %.4x', [255, 255]));          // expect: FF 00FF
SendLn(Format('%n', [1234567.891]));            // expect: 1,234,567.89
SendLn(Format('%.0n', [1234.5]));               // expect: 1,235
SendLn(Format('%e', [1234.5]));                 // expect: 1.23450000000000E+003
SendLn(Format('%.3e', [0.000123]));             // expect: 1.23E-004
SendLn(Format('%g', [0.5]));                    // expect: 0.5
SendLn(Format('%g', [1e20]));                   // expect: 1E20
SendLn(Format('%s and %s', ['a', 'b']));        // expect: a and b
SendLn(Format('%1:s %0:s', ['a', 'b']));        // expect: b a
SendLn(Format('%*d|', [4, 7]));                 // expect:    7|
SendLn(Format('%.2s', ['abcdef']));             // expect: ab
SendLn(Format('100%%', []));                    // expect: 100%
SendLn(Format('%.2f', [2.675]));                // expect: 2.68
SendLn(Format('%.1f', [-0.04]));                // expect: 0.0
SendLn(Format('%f', [7]));                      // expect: 7.00
SendLn(FloatToStr(1 / 3));                      // expect: 0.333333333333333
SendLn(FloatToStr(123456789012345678));         // expect: 1.23456789012346E17
SendLn(FloatToStr(0.00001));                    // expect: 0.00001
SendLn(FloatToStr(-1.5e-7));                    // expect: -1.5E-7
SendLn(FloatToStrF(1234.5678, ffFixed, 15, 2)); // expect: 1234.57
SendLn(FloatToStrF(1234.5678, ffNumber, 15, 1)); // expect: 1,234.6
SendLn(FloatToStrF(1234.5, ffExponent, 4, 2));  // expect: 1.235E+03
SendLn(FloatToStrF(1234.5678, ffGeneral, 6, 0)); // expect: 1234.57
