Prints the alphabet from A to Z and a line end
Drawn as alphabet(dot)plix by plix(dash)draw; run "make examples" after a change
(comments must avoid the eight command characters)

++++++++[>++++++++<-]>+        cell 1 = 65 (the letter A)
>++++++++++++++++++++++++++    cell 2 = 26 (letters still to print)
[<.+>-]                        print a letter and move on to the next one 26 times
++++++++++.                    cell 2 is 0 again so make it 10 and print a line end
