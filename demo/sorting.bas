' SORTING.BAS - three ways to put numbers in order
DECLARE SUB BubbleSort (a%(), n%)
DECLARE SUB InsertionSort (a%(), n%)
DECLARE SUB Swap2 (x%, y%)
DECLARE FUNCTION IsSorted% (a%(), n%)

DIM numbers%(1 TO 10)
FOR i% = 1 TO 10: numbers%(i%) = INT(RND * 100): NEXT i%
CALL BubbleSort(numbers%(), 10)
IF IsSorted%(numbers%(), 10) THEN PRINT "sorted"
END

SUB BubbleSort (a%(), n%)
  FOR i% = 1 TO n% - 1
    FOR j% = 1 TO n% - i%
      IF a%(j%) > a%(j% + 1) THEN CALL Swap2(a%(j%), a%(j% + 1))
    NEXT j%
  NEXT i%
END SUB

SUB InsertionSort (a%(), n%)
  FOR i% = 2 TO n%
    key% = a%(i%)
    j% = i% - 1
    DO WHILE j% >= 1
      IF a%(j%) <= key% THEN EXIT DO
      a%(j% + 1) = a%(j%)
      j% = j% - 1
    LOOP
    a%(j% + 1) = key%
  NEXT i%
END SUB

SUB Swap2 (x%, y%)
  t% = x%: x% = y%: y% = t%
END SUB

FUNCTION IsSorted% (a%(), n%)
  IsSorted% = -1
  FOR i% = 2 TO n%
    IF a%(i% - 1) > a%(i%) THEN IsSorted% = 0
  NEXT i%
END FUNCTION
