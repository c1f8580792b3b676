' QB64.BAS - a dice game written the way QB64's editor keeps it
$NOPREFIX
DECLARE LIBRARY
    FUNCTION GetTicks~& ()
    SUB Sleep (BYVAL ms AS LONG)
END DECLARE

DIM SHARED rolls AS INTEGER
SUBTOTAL = 0
Randomize Timer
Title
Print "You rolled"; Roll%(2); "- best so far"; Best%(3, 5)
End

Sub Title
    Cls
    Print " Dice "
    Print String$(20, "-")
End Sub

Function Roll% (count As Integer)
    Static total As Integer
    total = 0
    For i = 1 To count
        total = total + Int(Rnd * 6) + 1
    Next
    rolls = rolls + 1
    Roll% = total
End Function

  private function Best% (a%, b%)
    If a% > b% Then Best% = a% Else Best% = b%
  end function

static sub	Tally (n AS INTEGER)
    SUBTOTAL = SUBTOTAL + n
end   sub
