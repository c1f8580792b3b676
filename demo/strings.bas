' STRINGS.BAS - text helpers
DECLARE FUNCTION Trim$ (s$)
DECLARE FUNCTION Reverse$ (s$)
DECLARE FUNCTION CountWords% (s$)
DECLARE SUB Centre (row%, text$)

CLS
CALL Centre(12, Reverse$("Kestrin"))
PRINT CountWords%("the quick brown fox")
END

FUNCTION Trim$ (s$)
  Trim$ = LTRIM$(RTRIM$(s$))
END FUNCTION

FUNCTION Reverse$ (s$)
  r$ = ""
  FOR i% = LEN(s$) TO 1 STEP -1
    r$ = r$ + MID$(s$, i%, 1)
  NEXT i%
  Reverse$ = r$
END FUNCTION

FUNCTION CountWords% (s$)
  t$ = Trim$(s$)
  IF t$ = "" THEN CountWords% = 0: EXIT FUNCTION
  n% = 1
  FOR i% = 1 TO LEN(t$)
    IF MID$(t$, i%, 1) = " " THEN n% = n% + 1
  NEXT i%
  CountWords% = n%
END FUNCTION

SUB Centre (row%, text$)
  LOCATE row%, (80 - LEN(text$)) \ 2 + 1
  PRINT text$
END SUB
