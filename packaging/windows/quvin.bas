Attribute VB_Name = "Quvin"
' quvin.dll: GS1-128 bar codes as 1-bit BMP files, for VBA (Office) and VB6.
'
' WriteEan128 data, path[, resolution[, fineMode]] writes the bar code for
' (91), the 41 data digits and their check digit to path, and raises an
' error when anything is wrong: Err.Number is one of QuvinError below
' (vbObjectError + 513 to + 519, the numbers left to programs; QuvinCode
' gives back the result code), Err.Description says what is wrong. An
' argument that EAN128 would refuse, or a NUL in data or path, is raised
' before the DLL is called, in the words of the quvin command ("DATA is 40
' characters long, not 41 (error 102: an argument is not accepted)"); after
' 2xx the description names the code, its meaning, the path and Windows'
' reason (from Err.LastDllError). resolution is 300, 400, 600 or 1200; at
' 600 fineMode 1 gives the fine 1200-pixel image with bar reduction, any
' other nonzero value the fine image without it.
'
' EAN128 is the DLL's function itself, declared Public for other modules:
' it returns 0 when the file is written and closed, 1xx when the arguments
' or the data are wrong (nothing is written), 2xx when the file could not be
' created or written; QuvinMessage gives each code's meaning.
'
' The DLL must have the bitness of Office. Lib "quvin.dll" finds it in a
' folder on PATH; otherwise give its full path there.
Option Explicit

#If VBA7 Then
Public Declare PtrSafe Function EAN128 Lib "quvin.dll" (ByVal layoutCode As Long, ByVal data As String, ByVal path As String, ByVal resolution As Long, ByVal fineMode As Long) As Long
Private Declare PtrSafe Function FormatMessage Lib "kernel32" Alias "FormatMessageA" (ByVal flags As Long, ByVal source As LongPtr, ByVal messageId As Long, ByVal languageId As Long, ByVal buffer As String, ByVal size As Long, ByVal arguments As LongPtr) As Long
#Else
Public Declare Function EAN128 Lib "quvin.dll" (ByVal layoutCode As Long, ByVal data As String, ByVal path As String, ByVal resolution As Long, ByVal fineMode As Long) As Long
Private Declare Function FormatMessage Lib "kernel32" Alias "FormatMessageA" (ByVal flags As Long, ByVal source As Long, ByVal messageId As Long, ByVal languageId As Long, ByVal buffer As String, ByVal size As Long, ByVal arguments As Long) As Long
#End If

Private Const FORMAT_MESSAGE_FROM_SYSTEM As Long = &H1000
Private Const FORMAT_MESSAGE_IGNORE_INSERTS As Long = &H200

' Err.Number of each result code of EAN128.
Public Enum QuvinError
    quvinBadLayout = vbObjectError + 513          ' 101 the layout code is not 10
    quvinBadArgument = vbObjectError + 514        ' 102 an argument is not accepted
    quvinBadData = vbObjectError + 515            ' 110 a data pair is not two digits
    quvinOpenFailed = vbObjectError + 516         ' 201 the file could not be created
    quvinHeaderWriteFailed = vbObjectError + 517  ' 202 the header did not reach the file
    quvinLegendWriteFailed = vbObjectError + 518  ' 203 a legend row did not reach the file
    quvinBarWriteFailed = vbObjectError + 519     ' 204 a bar row did not reach the file, or closing it failed
End Enum

' What an argument error says, in the quvin command's words: %1 and %2
' are filled in, then " (error CODE: MEANING)" follows.
Private Const REFUSED_NUL As String = "%1 holds a NUL at character %2"
Private Const REFUSED_LENGTH As String = "DATA is %1 characters long, not 41"
Private Const REFUSED_PASTED As String = "; DATA is the 41 digits after (91), without the check digit: quvin adds the (91) and the check digit"
Private Const REFUSED_RESOLUTION As String = "resolution %1 is not 300, 400, 600 or 1200"
Private Const REFUSED_PAIR As String = "characters %1 and %2 of DATA (%3) are not two digits"
Private Const REFUSED_LAST As String = "character 41 of DATA (%1) is not a digit"
Private Const REFUSED_CODE As String = " (error %1: %2)"

' The meaning of a result code of EAN128.
Public Function QuvinMessage(ByVal code As Long) As String
    Select Case code
        Case 0: QuvinMessage = "the file was written completely and closed"
        Case 101: QuvinMessage = "the layout code is not 10"
        Case 102: QuvinMessage = "an argument is not accepted"
        Case 110: QuvinMessage = "a data pair is not two digits"
        Case 201: QuvinMessage = "the file could not be created"
        Case 202: QuvinMessage = "the header did not reach the file"
        Case 203: QuvinMessage = "a legend row did not reach the file"
        Case 204: QuvinMessage = "a bar row did not reach the file, or closing it failed"
        Case Else: QuvinMessage = "an unknown result code"
    End Select
End Function

' Err.Number for a result code of EAN128, and the result code of an Err.Number.
Public Function QuvinErrorNumber(ByVal code As Long) As Long
    Select Case code
        Case 101: QuvinErrorNumber = quvinBadLayout
        Case 102: QuvinErrorNumber = quvinBadArgument
        Case 110: QuvinErrorNumber = quvinBadData
        Case 201 To 204: QuvinErrorNumber = quvinOpenFailed + code - 201
        Case Else: QuvinErrorNumber = 0
    End Select
End Function

Public Function QuvinCode(ByVal number As Long) As Long
    Select Case number
        Case quvinBadLayout: QuvinCode = 101
        Case quvinBadArgument: QuvinCode = 102
        Case quvinBadData: QuvinCode = 110
        Case quvinOpenFailed To quvinBarWriteFailed: QuvinCode = 201 + number - quvinOpenFailed
        Case Else: QuvinCode = 0
    End Select
End Function

Private Function Filled(ByVal text As String, ParamArray values() As Variant) As String
    Dim i As Long
    For i = UBound(values) To 0 Step -1
        text = Replace(text, "%" & (i + 1), CStr(values(i)))
    Next i
    Filled = text
End Function

Private Sub Refuse(ByVal code As Long, ByVal why As String)
    Err.Raise QuvinErrorNumber(code), "Quvin.WriteEan128", why & Filled(REFUSED_CODE, code, QuvinMessage(code))
End Sub

Private Function IsDigit(ByVal c As String) As Boolean
    IsDigit = Len(c) = 1 And c >= "0" And c <= "9"
End Function

' Characters of the data as the command shows them: control characters as escapes.
Private Function Shown(ByVal text As String) As String
    Dim i As Long, c As Long
    For i = 1 To Len(text)
        c = AscW(Mid$(text, i, 1))
        Select Case c
            Case 13: Shown = Shown & "\r"
            Case 10: Shown = Shown & "\n"
            Case 9: Shown = Shown & "\t"
            Case 0 To 31, 127: Shown = Shown & "\x" & Right$("0" & Hex$(c), 2)
            Case Else: Shown = Shown & Mid$(text, i, 1)
        End Select
    Next i
End Function

' Raises the argument error EAN128 would return, naming the first of: a
' NUL, the length of data, the resolution, the first pair that is not two
' digits.
Private Sub CheckArguments(ByVal data As String, ByVal path As String, ByVal resolution As Long)
    Dim i As Long, digits As Boolean, why As String
    If InStr(data, vbNullChar) > 0 Then Refuse 102, Filled(REFUSED_NUL, "DATA", InStr(data, vbNullChar))
    If InStr(path, vbNullChar) > 0 Then Refuse 102, Filled(REFUSED_NUL, "PATH", InStr(path, vbNullChar))
    If Len(data) <> 41 Then
        digits = True
        For i = 1 To Len(data)
            If Not IsDigit(Mid$(data, i, 1)) Then digits = False
        Next i
        why = Filled(REFUSED_LENGTH, Len(data))
        ' The whole element string pasted: "(91)" or "91" with the check
        ' digit, or the data with a check digit.
        If Left$(data, 4) = "(91)" Or (Len(data) = 44 And digits And Left$(data, 2) = "91") Or (Len(data) = 42 And digits) Then why = why & REFUSED_PASTED
        Refuse 102, why
    End If
    Select Case resolution
        Case 300, 400, 600, 1200
        Case Else: Refuse 102, Filled(REFUSED_RESOLUTION, resolution)
    End Select
    For i = 1 To 39 Step 2
        If Not (IsDigit(Mid$(data, i, 1)) And IsDigit(Mid$(data, i + 1, 1))) Then Refuse 110, Filled(REFUSED_PAIR, i, i + 1, Shown(Mid$(data, i, 2)))
    Next i
    If Not IsDigit(Mid$(data, 41, 1)) Then Refuse 110, Filled(REFUSED_LAST, Shown(Mid$(data, 41, 1)))
End Sub

' Windows' text for a system error code, without its line end.
Private Function SystemMessage(ByVal systemError As Long) As String
    Dim buffer As String, length As Long
    buffer = String$(512, vbNullChar)
    length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM Or FORMAT_MESSAGE_IGNORE_INSERTS, 0, systemError, 0, buffer, Len(buffer), 0)
    If length = 0 Then
        SystemMessage = "Windows error " & systemError
    Else
        SystemMessage = Left$(buffer, length)
        Do While Right$(SystemMessage, 1) = vbCr Or Right$(SystemMessage, 1) = vbLf
            SystemMessage = Left$(SystemMessage, Len(SystemMessage) - 1)
        Loop
    End If
End Function

' Writes the label to path; raises a QuvinError otherwise.
Public Sub WriteEan128(ByVal data As String, ByVal path As String, Optional ByVal resolution As Long = 300, Optional ByVal fineMode As Long = 0)
    Dim code As Long, systemError As Long, description As String
    ' A NUL would end the string the DLL gets early: other data, another file.
    CheckArguments data, path, resolution
    code = EAN128(10, data, path, resolution, fineMode)
    ' Read at once: the next call through a Declare replaces it.
    systemError = Err.LastDllError
    If code = 0 Then Exit Sub
    description = "EAN128 returned " & code & " (" & QuvinMessage(code) & ")"
    If code >= 200 Then description = description & ": " & path & ": " & SystemMessage(systemError)
    Err.Raise QuvinErrorNumber(code), "Quvin.WriteEan128", description
End Sub

' Writes the sample label to label.bmp in the TEMP folder, which every
' Windows user has, and says where it went or what went wrong.
Public Sub PrintLabel()
    Dim path As String
    path = Environ$("TEMP") & "\label.bmp"
    On Error GoTo Failed
    WriteEan128 "95990913234012345678901234560112310012500", path
    MsgBox "Written: " & path
    Exit Sub
Failed:
    MsgBox Err.Description, vbExclamation, "quvin: error " & QuvinCode(Err.Number)
End Sub
