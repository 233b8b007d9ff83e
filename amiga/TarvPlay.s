| TarvPlay: shows a Tarvex file on a plain 68000 Amiga (A500, 1 MB chip RAM).
|
|   TarvPlay FILE [LOOP] [HOLD n] [DOUBLE] [TEST] [EXIT] [SLOW n]
|
| or from Workbench, with the film as the project icon or the tool's first
| argument.
|
| The file is read with dos.library into as many chip-RAM record buffers as
| the memory holds (one showing, one queued for Paula, the others read ahead)
| while it plays, so the OS keeps serving the disk. A record is shown in place: the six plane pointers point
| into its rows 40 bytes apart with modulos of 200, and Paula plays its sound
| blocks straight from the record. The sound paces the film: when a block
| starts (the channel 0 audio interrupt) the picture of the same frame goes on
| the screen and the next frame's block is queued. When the disk falls behind,
| a picture is skipped (read over with Seek) so that its sound still arrives,
| and it is counted late.
|
| The whole file is one code hunk, written here as it stands in the
| executable; everything is reached pc-relative, so it needs no relocations.
| Variables sit at the end of the hunk and are reached through a5.
|
| Who writes what. The reader (the program's task) and channel 0's interrupt
| share the record buffers' descriptors and a few variables:
| - the reader writes a descriptor's D_PIC and D_FRAME, V_readf, V_readbuf,
|   V_pending; it writes V_programmed and V_progbuf only with interrupts off
|   (fill_silence);
| - the interrupt writes V_playing, V_playbuf, V_programmed, V_progbuf,
|   V_shownbuf, V_shownframe, V_stale, V_staletick, the counts, V_held,
|   V_ending and V_finished, and Paula's and the copper's registers;
| - the vertical blank server writes V_vbcount alone.
| The interrupt takes a buffer for a frame when its D_FRAME names that frame.
| So the reader clears D_FRAME before it reads into a buffer and writes it
| last, after the record and D_PIC are in place: the interrupt can come
| between any two of the reader's instructions and never sees a frame whose
| bytes are still being read.

	| custom chip registers, offsets from CUSTOM
	.set	CUSTOM, 0xDFF000
	.set	DMACONR, 0x002
	.set	VPOSR, 0x004
	.set	SERDATR, 0x018
	.set	INTENAR, 0x01C
	.set	DENISEID, 0x07C			| ECS and AGA only
	.set	LISA_ID, 0xF8			| its low byte on AGA
	.set	DENISEID_READS, 32
	.set	INTREQR, 0x01E
	.set	SERDAT, 0x030
	.set	SERPER, 0x032
	.set	COP1LC, 0x080
	.set	COPJMP1, 0x088
	.set	DIWSTRT, 0x08E
	.set	DIWSTOP, 0x090
	.set	DDFSTRT, 0x092
	.set	DDFSTOP, 0x094
	.set	DMACON, 0x096
	.set	INTENA, 0x09A
	.set	INTREQ, 0x09C
	.set	AUD0LC, 0x0A0
	.set	AUD0LEN, 0x0A4
	.set	AUD0PER, 0x0A6
	.set	AUD0VOL, 0x0A8
	.set	AUD1LC, 0x0B0
	.set	AUD1LEN, 0x0B4
	.set	AUD1PER, 0x0B6
	.set	AUD1VOL, 0x0B8
	.set	BPL1PTH, 0x0E0
	.set	BPLCON0, 0x100
	.set	BPLCON1, 0x102
	.set	BPLCON2, 0x104
	.set	BPL1MOD, 0x108
	.set	BPL2MOD, 0x10A
	.set	SPR0CTL, 0x142			| the next sprite's 8 bytes on
	.set	COLOR00, 0x180
	.set	BPLCON3, 0x106			| AGA (and ECS) only
	.set	BPLCON4, 0x10C			| AGA only
	.set	FMODE, 0x1FC			| AGA only
	.set	NOOP, 0x1FE			| no register: a copper move that does nothing
	.set	BPLCON3_OCS, 0x0C00		| what OCS shows: playfield 2's colours from 8, sprites' from 16
	.set	BPLCON4_OCS, 0x0011
	.set	FMODE_OCS, 0			| one word fetched at a time
	| their bits
	.set	DMAF_SETCLR, 0x8000
	.set	DMAF_MASTER, 0x0200
	.set	DMAF_RASTER, 0x0100
	.set	DMAF_COPPER, 0x0080
	.set	DMAF_SPRITE, 0x0020
	.set	DMAF_AUD1, 0x0002
	.set	DMAF_AUD0, 0x0001
	.set	INTF_SETCLR, 0x8000
	.set	INTB_AUD0, 7
	.set	INTF_AUD0, 1 << INTB_AUD0
	.set	INTB_VERTB, 5
	.set	SERDATRB_TBE, 5			| transmit buffer empty
	.set	SERDATRB_TSRE, 4			| transmit shift register empty
	.set	SERDAT_STOP, 0x100			| the stop bit above 8 data bits
	.set	SERIAL_115200, 30			| SERPER: colour clocks a bit, less one
	.set	BPLCON0_HAM6, 0x6A00			| six planes, HAM, colour
	.set	BPLCON0_COLOR, 0x0200			| no planes
	.set	DISPLAY_TOP, 0x2C			| the first line of a standard display
	.set	DIW_LEFT, 0x81			| DIWSTRT's horizontal start of a 320-pixel window
	.set	DIW_RIGHT, 0xC1			| and DIWSTOP's
	.set	DDF_LEFT, 0x38			| lores data fetch of 320 pixels
	.set	DDF_RIGHT, 0xD0
	.set	COPPER_END, 0xFFFFFFFE		| waits for a line that never comes
	.set	COPPER_WAIT_255, 0xFFDFFFFE	| waits for the end of line 255
	.set	LINE_START, 0x07		| a wait's horizontal position before the line's fetch, odd
	.set	COPPER_WAIT_MASK, 0xFFFE
	.set	LINE_MOVE_BYTES, 12		| a wait and two moves
	.set	PAL_SHOWN, 256			| lines a standard display shows
	.set	NTSC_SHOWN, 200
	| the keyboard
	.set	KEY_ESCAPE, 0x45

	| exec.library
	.set	Disable, -120
	.set	Enable, -126
	.set	SetIntVector, -162
	.set	AddIntServer, -168
	.set	RemIntServer, -174
	.set	FindTask, -294
	.set	Wait, -318
	.set	Signal, -324
	.set	AllocSignal, -330
	.set	FreeSignal, -336
	.set	AllocMem, -198
	.set	FreeMem, -210
	.set	Forbid, -132
	.set	SetSignal, -306
	.set	GetMsg, -372
	.set	ReplyMsg, -378
	.set	WaitPort, -384
	.set	CloseLibrary, -414
	.set	OpenDevice, -444
	.set	CloseDevice, -450
	.set	DoIO, -456
	.set	OpenLibrary, -552
	.set	MEMF_CHIP_CLEAR, 0x10002
	.set	MEMF_CHIP_LARGEST, 0x20002
	.set	AvailMem, -216
	.set	SIGBREAKF_CTRL_C, 1 << 12
	| struct MsgPort and struct IOStdReq
	.set	NT_MSGPORT, 4
	.set	MP_SIGBIT, 15
	.set	MP_SIGTASK, 16
	.set	MP_MSGLIST, 20			| its struct List:
	.set	LH_HEAD, 0
	.set	LH_TAIL, 4
	.set	LH_TAILPRED, 8
	.set	MP_SIZE, 34
	.set	MN_REPLYPORT, 14
	.set	IO_COMMAND, 28
	.set	IO_ERROR, 31
	.set	IO_DATA, 40
	.set	IOSTD_SIZE, 48
	| input.device and its events
	.set	IND_ADDHANDLER, 9
	.set	IND_REMHANDLER, 10
	.set	INPUT_PRIORITY, 100		| ahead of Intuition's 50
	.set	ie_Class, 4
	.set	ie_Code, 6
	.set	ie_Qualifier, 8
	.set	IECLASS_NULL, 0
	.set	IECLASS_RAWKEY, 1
	.set	IECLASS_RAWMOUSE, 2
	.set	IECODE_LBUTTON, 0x68
	.set	IEQUALIFIERB_CONTROL, 3
	.set	IEQUALIFIERB_REPEAT, 9
	.set	KEY_SPACE, 0x40
	.set	KEY_C, 0x33
	| audio.device: struct IOAudio
	.set	IOA_DATA, 34
	.set	IOA_LENGTH, 38
	.set	IOA_SIZE, 68
	.set	AUDIO_PRIORITY, 0		| a program that holds the channels keeps them
	| struct Interrupt: a Node, then its data and code
	.set	LN_TYPE, 8
	.set	LN_PRI, 9
	.set	LN_NAME, 10
	.set	IS_DATA, 14
	.set	IS_CODE, 18
	.set	IS_SIZE, 22
	.set	NT_INTERRUPT, 2
	| dos.library
	.set	Open, -30
	.set	Close, -36
	.set	Read, -42
	.set	Write, -48
	.set	Output, -60
	.set	Seek, -66
	.set	CurrentDir, -126
	| struct Process, and Workbench's start-up message and its arguments
	.set	pr_MsgPort, 92
	.set	pr_CLI, 172
	.set	sm_NumArgs, 28
	.set	sm_ArgList, 36
	.set	wa_Lock, 0
	.set	wa_Name, 4
	.set	wa_SIZE, 8
	.set	MODE_OLDFILE, 1005
	.set	OFFSET_BEGINNING, -1
	.set	OFFSET_CURRENT, 0
	.set	OFFSET_END, 1
	| graphics.library
	.set	LoadView, -222
	.set	WaitTOF, -270
	.set	gb_ActiView, 0x22
	.set	gb_copinit, 0x26
	.set	gb_DisplayFlags, 0xCE
	.set	PAL_FLAG, 4
	.set	gb_ChipRevBits0, 0xEC
	.set	GFXB_AA_ALICE, 2

	.set	HEADER_BYTES, 14
	.set	PLANE_BYTES, 40			| one line of one bitplane
	.set	ROW_BYTES, 6 * PLANE_BYTES	| a line's six planes, one after another
	.set	PLANE_MODULO, ROW_BYTES - PLANE_BYTES
	.set	MAX_HEIGHT, 216
	.set	MIN_PERIOD, 124
	.set	COPPER_BYTES, 196
	.set	SILENT_BYTES, 320		| with no sound: 320 samples at period 447, 25 frames a second
	.set	SILENT_PERIOD, 447
	.set	PAL_FACTOR, 64938		| 3546895 / 3579545 in 16.16
	.set	LINE_CLOCKS, 227		| colour clocks per video line
	.set	NTSC_CLOCK, 3579545		| the colour clock the periods are for
	.set	HIGHEST_RATE, 100		| frames a second
	.set	PAL_LINES, 313
	.set	NTSC_LINES, 263
	.set	EMULATOR_TRAP, 0xF0FF60
	.set	EMULATOR_EXIT, 13
	.set	RTS, 0x4E75
	.set	A_LINE, 0xA000
	.set	RETURN_WARN, 5
	.set	RETURN_ERROR, 10
	.set	RETURN_FAIL, 20
	.set	LINE_BYTES, 200
	.set	MAX_BUFFERS, 32
	.set	MIN_BUFFERS, 3			| one shown, one queued for Paula, one being read
	.set	CHIP_RESERVE, 65536		| chip RAM left to the system and other programs

	| A record buffer's descriptor.
	.struct	0
D_FRAME:	.space	4		| the frame it holds, 0 while it is being read
D_PIC:		.space	4		| its picture is whole
D_ADDR:		.space	4
D_COPPER:	.space	4		| the copper list that shows it
D_SIZE:

	| The variables, at the end of the hunk, reached through a5.
	.set	ARGBUF_BYTES, 256
	.struct	0
V_dos:		.space	4
V_gfx:		.space	4
V_argv:		.space	4		| the file's name, in V_argbuf
V_file:		.space	4
V_out:		.space	4
V_mem:		.space	4
V_memsize:	.space	4
V_oldview:	.space	4
V_oldvec:	.space	4
V_dmasave:	.space	2		| DMACONR as found
V_intsave:	.space	2		| INTENAR's channel 0 bit as found
V_hold:		.space	4
V_loop:		.space	4
V_test:		.space	4		| lines to the serial port too
V_double:	.space	4		| every line shown twice
V_lines:	.space	4		| display lines: the height, twice with DOUBLE
V_topline:	.space	4		| the display window's first line
V_copbytes:	.space	4		| a copper list's size
V_aga:		.space	4		| the machine has the AGA chips
V_buffers:	.space	4		| record buffers, 3 to MAX_BUFFERS
V_exit:		.space	4		| end the emulator at the end
V_slow:		.space	4		| video frames added to every whole read
V_frames:	.space	4
V_samples:	.space	4
V_period:	.space	4
V_playper:	.space	4
V_channels:	.space	4
V_height:	.space	4
V_picbytes:	.space	4
V_sndbytes:	.space	4
V_recbytes:	.space	4
V_pal:		.space	4
V_len:		.space	4		| AUDxLEN, in words
V_silence:	.space	4
V_right:	.space	4		| offset of the right block from the left one
V_volume:	.space	4
V_playing:	.space	4		| frame whose sound block plays now
V_programmed:	.space	4		| frame queued in Paula's registers, 0 for silence
V_progbuf:	.space	4
V_playbuf:	.space	4
V_shownbuf:	.space	4
V_shownframe:	.space	4
V_stale:	.space	4		| buffer switched away from, shown until the next vertical blank
V_staletick:	.space	4
V_vbcount:	.space	4
V_blocktick:	.space	4		| video frame and line at which the playing block started
V_blockline:	.space	4
V_blocklines:	.space	4		| a block's length in video lines
V_framelines:	.space	4
V_readlines:	.space	4		| how long the last whole record took to read
V_skiplines:	.space	4		| how long reading a record's sound alone took
V_shown:	.space	4
V_late:		.space	4
V_blocks:	.space	4
V_gaps:		.space	4
V_held:		.space	4
V_holdsaid:	.space	4
V_ending:	.space	4
V_finished:	.space	4
V_started:	.space	4
V_quit:		.space	4		| set by the input handler
V_paused:	.space	4		| toggled by the input handler
V_pausing:	.space	4		| the silence queued is a pause's, not a gap
V_pausesaid:	.space	4		| V_paused as last said
V_portsig:	.space	4		| the reply port's signal, -1 for none
V_inopen:	.space	4		| input.device is open
V_handling:	.space	4		| and the input handler added
V_audopen:	.space	4		| audio.device is open, channels 0 and 1 ours
V_readf:	.space	4		| next frame to read
V_readbuf:	.space	4
V_filerec:	.space	4		| record of the file that the next read gets
V_pending:	.space	4		| frame whose picture is read later, 0 for none
V_pendbuf:	.space	4
V_pendpos:	.space	4		| where its record starts in the file
V_status:	.space	4
V_wbmsg:	.space	4		| Workbench's start-up message, 0 from the Shell
V_olddir:	.space	4		| the directory lock before the film's
V_indir:	.space	4		| the film's directory is the current one
V_cut:		.space	4		| the last record is cut
V_task:		.space	4
V_signal:	.space	4		| signal number, -1 for none
V_sigmask:	.space	4		| given by both interrupts: a block started, a frame began
V_blankcop:	.space	4		| the copper list that shows nothing
V_diwstrt:	.space	2
V_diwstop:	.space	2
V_vbint:	.space	IS_SIZE		| struct Interrupt of the vertical blank server
V_audint:	.space	IS_SIZE		| and of channel 0's handler
V_inint:	.space	IS_SIZE		| and of the input handler
V_port:		.space	MP_SIZE		| the devices' reply port
	.balign	4
V_inreq:	.space	IOSTD_SIZE
V_audreq:	.space	IOA_SIZE
	.balign	4
V_desc:		.space	MAX_BUFFERS * D_SIZE	| the record buffers
V_header:	.space	HEADER_BYTES	| as read from the file
V_digits:	.space	12
V_line:		.space	LINE_BYTES
V_argbuf:	.space	ARGBUF_BYTES	| the command line, its words ended by 0 bytes
	.balign	4
V_END:

	.text
| The executable's hunk header and the one code hunk.
	.set	HUNK_HEADER, 0x3F3
	.set	HUNK_CODE, 0x3E9
	.set	HUNK_END, 0x3F2
	.long	HUNK_HEADER, 0, 1, 0, 0
	.long	(code_end - code_start) / 4
	.long	HUNK_CODE, (code_end - code_start) / 4
code_start:
	lea	vars(pc),a5
	move.l	#RETURN_FAIL,V_status(a5)
	movem.l	d0/a0,-(sp)			| the Shell's argument line
	move.l	4.w,a6
	sub.l	a1,a1
	jsr	FindTask(a6)
	move.l	d0,a4
	movem.l	(sp)+,d0/a0
	tst.l	pr_CLI(a4)
	beq.s	.main_workbench
	bsr	copy_arguments
	bra.s	.main_libraries
.main_workbench:
	lea	pr_MsgPort(a4),a0		| Workbench's start-up message comes first
	jsr	WaitPort(a6)
	lea	pr_MsgPort(a4),a0
	jsr	GetMsg(a6)
	move.l	d0,V_wbmsg(a5)
.main_libraries:
	lea	dosname(pc),a1
	moveq	#33,d0
	jsr	OpenLibrary(a6)
	move.l	d0,V_dos(a5)
	beq	exit_nodos
	lea	gfxname(pc),a1
	moveq	#33,d0
	jsr	OpenLibrary(a6)
	move.l	d0,V_gfx(a5)
	beq	exit_nogfx
	move.l	V_dos(a5),a6
	jsr	Output(a6)
	move.l	d0,V_out(a5)			| none from Workbench: the lines go nowhere
	tst.l	V_wbmsg(a5)
	beq.s	.main_words
	bsr	workbench_file
	beq.s	.main_file
	bra	exit_noargs
.main_words:
	bsr	parse_arguments
	beq.s	.main_file
	lea	msg_usage(pc),a0
	bsr	say_plain
	bra	exit_noargs
.main_file:
	move.l	#RETURN_ERROR,V_status(a5)	| a bad file, from here on
	bsr	open_file
	bne	exit_noargs
	bsr	check_header
	bne	exit_memory
	bsr	check_rate
	bsr	choose_sound
	bsr	choose_lines
	bne	exit_memory
	bsr	allocate
	beq.s	.main_play
	move.l	#RETURN_FAIL,V_status(a5)
	bra	exit_memory
.main_play:
	tst.l	V_test(a5)			| a test learns that the player runs
	beq.s	.main_machine
	bsr	line_start
	lea	msg_playing(pc),a0
	bsr	append
	move.l	V_frames(a5),d0
	bsr	append_dec
	lea	msg_buffers(pc),a0
	bsr	append
	move.l	V_buffers(a5),d0
	bsr	append_dec
	bsr	line_end
.main_machine:
	bsr	open_devices
	beq.s	.main_take
	move.l	#RETURN_FAIL,V_status(a5)
	bra.s	exit_devices
.main_take:
	bsr	build_copper_lists
	bsr	take_machine
	bsr	play
	move.l	d0,-(sp)
	bsr	give_back
	bsr	close_devices			| keys reach the Shell again before the last line
	move.l	#RETURN_ERROR,V_status(a5)
	tst.l	(sp)+
	bne.s	exit_memory			| a read failed: its line is said
	bsr	say_result
	clr.l	V_status(a5)
	tst.l	V_cut(a5)
	beq.s	exit_memory
	move.l	#RETURN_WARN,V_status(a5)
	bra.s	exit_memory

exit_devices:
	bsr	close_devices
exit_memory:
	move.l	V_mem(a5),d0
	beq.s	exit_file
	move.l	d0,a1
	move.l	V_memsize(a5),d0
	move.l	4.w,a6
	jsr	FreeMem(a6)
exit_file:
	move.l	V_dos(a5),a6
	move.l	V_file(a5),d1
	jsr	Close(a6)
exit_noargs:
	tst.l	V_indir(a5)
	beq.s	.exit_libraries
	move.l	V_dos(a5),a6			| back to the directory it was started in
	move.l	V_olddir(a5),d1
	jsr	CurrentDir(a6)
.exit_libraries:
	move.l	4.w,a6
	move.l	V_gfx(a5),a1
	jsr	CloseLibrary(a6)
exit_nogfx:
	move.l	4.w,a6
	move.l	V_dos(a5),a1
	jsr	CloseLibrary(a6)
exit_nodos:
	tst.l	V_exit(a5)
	beq.s	.exit_status
	bsr	serial_drain
	bsr	emulator_answers
	beq.s	.exit_status
	move.l	#EMULATOR_EXIT,-(sp)
	jsr	EMULATOR_TRAP
	addq.l	#4,sp
.exit_status:
	move.l	V_wbmsg(a5),d0
	beq.s	.exit_return
	move.l	4.w,a6				| answered last, so that Workbench unloads the
	jsr	Forbid(a6)			| program only once it has returned
	move.l	V_wbmsg(a5),a1
	jsr	ReplyMsg(a6)
.exit_return:
	move.l	V_status(a5),d0
	rts

| ne when UAE's boot ROM is there to answer its trap: at the trap's address
| stand one of its trap opcodes (an A-line word, which a real machine's
| processor would take as an exception) and a return.
emulator_answers:
	lea	EMULATOR_TRAP,a0
	move.w	(a0)+,d0
	and.w	#0xF000,d0
	cmp.w	#A_LINE,d0
	bne.s	.emulator_none
	cmp.w	#RTS,(a0)
	bne.s	.emulator_none
	moveq	#1,d0
	rts
.emulator_none:
	moveq	#0,d0
	rts

| ---------------------------------------------------------------- the command line

| Started from Workbench: the film is the first argument after the tool (the
| project icon, or the first icon given to the tool), in the directory of its
| lock. ne when there is none.
workbench_file:
	move.l	V_wbmsg(a5),a0
	moveq	#2,d0
	cmp.l	sm_NumArgs(a0),d0
	bhi.s	.workbench_none
	move.l	sm_ArgList(a0),a0
	lea	wa_SIZE(a0),a0
	move.l	wa_Name(a0),V_argv(a5)
	move.l	wa_Lock(a0),d1
	beq.s	.workbench_found
	move.l	V_dos(a5),a6
	jsr	CurrentDir(a6)
	move.l	d0,V_olddir(a5)
	st	V_indir(a5)
.workbench_found:
	moveq	#0,d0
	rts
.workbench_none:
	moveq	#1,d0
	rts

| The Shell's argument line (a0, d0 bytes) into V_argbuf, before a0 and d0 are used.
copy_arguments:
	lea	V_argbuf(a5),a1
	cmp.l	#ARGBUF_BYTES-1,d0
	bcs.s	2f
	move.l	#ARGBUF_BYTES-1,d0
	bra.s	2f
1:	move.b	(a0)+,(a1)+
2:	dbf	d0,1b
	clr.b	(a1)
	rts

| FILE [LOOP] [HOLD n] [DOUBLE] [TEST] [EXIT] [SLOW n], the words in any case, the name in quotes when
| it holds spaces; by hand, so that Kickstart 1.3 runs it. ne on a bad line.
parse_arguments:
	lea	V_argbuf(a5),a0
	bsr	next_word
	beq	.parse_bad
	move.l	a1,V_argv(a5)
.parse_word:
	bsr	next_word
	beq	.parse_done
	lea	word_loop(pc),a2
	bsr	same_word
	bne	.parse_not_loop
	st	V_loop(a5)
	bra	.parse_word
.parse_not_loop:
	lea	word_test(pc),a2
	bsr	same_word
	bne	.parse_not_test
	st	V_test(a5)
	bra	.parse_word
.parse_not_test:
	lea	word_exit(pc),a2
	bsr	same_word
	bne	.parse_not_exit
	st	V_exit(a5)
	bra	.parse_word
.parse_not_exit:
	lea	word_double(pc),a2
	bsr	same_word
	bne	.parse_not_double
	st	V_double(a5)
	bra	.parse_word
.parse_not_double:
	lea	V_hold(a5),a4
	lea	word_hold(pc),a2
	bsr	same_word
	beq	.parse_number
	lea	V_slow(a5),a4
	lea	word_slow(pc),a2
	bsr	same_word
	bne	.parse_bad
.parse_number:
	bsr	next_word
	beq	.parse_bad
	moveq	#0,d0
.parse_digit:
	moveq	#0,d1
	move.b	(a1)+,d1
	beq	.parse_number_end
	sub.b	#'0',d1
	cmp.b	#9,d1
	bhi	.parse_bad
	cmp.l	#100000000,d0
	bcc	.parse_bad
	move.l	d0,d2				| d0 * 10 + digit
	lsl.l	#2,d0
	add.l	d2,d0
	add.l	d0,d0
	add.l	d1,d0
	bra	.parse_digit
.parse_number_end:
	move.l	d0,(a4)
	beq	.parse_bad
	bra	.parse_word
.parse_done:
	moveq	#0,d0
	rts
.parse_bad:
	moveq	#1,d0
	rts

| The next word from a0 on: a1 = its start, ended by a 0 byte; a0 after it.
| eq when there is none.
next_word:
.next_word_space:
	move.b	(a0),d0
	beq.s	.next_word_none
	cmp.b	#' ',d0
	bhi.s	.next_word_start
	addq.l	#1,a0				| spaces, tabs and the line end
	bra.s	.next_word_space
.next_word_start:
	moveq	#' ',d1				| a word ends at a space, a quoted one at its quote
	cmp.b	#'"',d0
	bne.s	.next_word_plain
	addq.l	#1,a0
	moveq	#'"',d1
.next_word_plain:
	move.l	a0,a1
.next_word_char:
	move.b	(a0),d0
	beq.s	.next_word_found
	cmp.b	d1,d0
	beq.s	.next_word_end
	cmp.b	#' ',d1
	bne.s	.next_word_on
	cmp.b	#' ',d0
	bls.s	.next_word_end
.next_word_on:
	addq.l	#1,a0
	bra.s	.next_word_char
.next_word_end:
	clr.b	(a0)+
.next_word_found:
	moveq	#1,d0
	rts
.next_word_none:
	moveq	#0,d0
	rts

| eq when the word at a1 is the upper-case word at a2, in any case.
same_word:
	move.l	a1,a3
1:	move.b	(a3)+,d0
	cmp.b	#'a',d0
	bcs.s	2f
	cmp.b	#'z',d0
	bhi.s	2f
	sub.b	#32,d0
2:	cmp.b	(a2)+,d0
	bne.s	3f
	tst.b	d0
	bne.s	1b
3:	rts

| ---------------------------------------------------------------- the file

| Opens FILE; ne when it cannot be opened (the line is said).
open_file:
	move.l	V_dos(a5),a6
	move.l	V_argv(a5),d1
	move.l	#MODE_OLDFILE,d2
	jsr	Open(a6)
	move.l	d0,V_file(a5)
	bne.s	1f
	lea	msg_open(pc),a0
	bsr	say_file
	moveq	#1,d0
	rts
1:	moveq	#0,d0
	rts

| Reads and checks the header and the file's length; ne on a bad file (said).
check_header:
	move.l	V_dos(a5),a6
	move.l	V_file(a5),d1
	lea	V_header(a5),a0
	move.l	a0,d2
	moveq	#HEADER_BYTES,d3
	jsr	Read(a6)
	lea	msg_magic(pc),a0
	cmp.l	#HEADER_BYTES,d0
	bne	bad_file
	cmp.l	#0x54525658,V_header(a5)	| "TRVX"
	bne	bad_file
	move.w	V_header+12(a5),d0
	ext.l	d0
	lea	msg_width(pc),a0
	cmp.l	#320,d0
	bne	bad_value
	move.w	V_header+10(a5),d0
	ext.l	d0
	move.l	d0,V_height(a5)
	lea	msg_height(pc),a0
	ble	bad_value
	cmp.l	#MAX_HEIGHT,d0
	bgt	bad_value
	move.w	V_header+4(a5),d0
	ext.l	d0
	move.l	d0,V_samples(a5)
	lea	msg_samples(pc),a0
	bmi	bad_value
	btst	#0,d0
	bne	bad_value
	move.w	V_header+6(a5),d0
	ext.l	d0
	move.l	d0,V_period(a5)
	tst.l	V_samples(a5)
	beq.s	.check_channels
	lea	msg_period(pc),a0
	cmp.l	#MIN_PERIOD,d0
	blt	bad_value
.check_channels:
	move.w	V_header+8(a5),d0
	ext.l	d0
	move.l	d0,V_channels(a5)
	| record layout
	move.l	V_height(a5),d0
	mulu	#ROW_BYTES,d0
	move.l	d0,V_picbytes(a5)
	move.l	V_samples(a5),d1
	moveq	#0,d2
	cmp.l	#2,V_channels(a5)
	bne.s	.check_mono
	move.l	d1,d2
.check_mono:
	move.l	d2,V_right(a5)
	add.l	d2,d1
	move.l	d1,V_sndbytes(a5)
	add.l	d1,d0
	move.l	d0,V_recbytes(a5)
	| the file's length: whole records only
	move.l	V_file(a5),d1
	moveq	#0,d2
	moveq	#OFFSET_END,d3
	jsr	Seek(a6)
	move.l	V_file(a5),d1
	moveq	#HEADER_BYTES,d2
	moveq	#OFFSET_BEGINNING,d3
	jsr	Seek(a6)
	lea	msg_unreadable(pc),a0
	tst.l	d0
	bmi	bad_file
	sub.l	#HEADER_BYTES,d0
	move.l	V_recbytes(a5),d1
	bsr	udiv32
	move.l	d0,V_frames(a5)
	lea	msg_noframe(pc),a0
	tst.l	d0
	beq	bad_file
	tst.l	d1
	beq.s	.check_whole
	st	V_cut(a5)			| played to its last whole record
	lea	msg_cut(pc),a0
	bsr	line_file
	bsr	append
	addq.l	#1,d0
	bsr	append_dec
	lea	msg_cut_plays(pc),a0
	bsr	append
	move.l	V_frames(a5),d0
	bsr	append_dec
	lea	msg_cut_frames(pc),a0
	bsr	append
	bsr	line_end
.check_whole:
	move.l	#1,V_filerec(a5)
	move.l	V_hold(a5),d0
	beq.s	.check_good
	lea	msg_hold(pc),a0
	ble	bad_value
	tst.l	V_loop(a5)
	bne.s	.check_good
	cmp.l	V_frames(a5),d0
	bgt	bad_value
.check_good:
	moveq	#0,d0
	rts

| The line "TarvPlay: FILE: text" (a0 = text) or "... text N" (d0 = N).
bad_file:
	bsr	say_file
	moveq	#1,d0
	rts
bad_value:
	bsr	say_file_value
	moveq	#1,d0
	rts

| The file's frame rate, as the host's player takes it: sample rate =
| 3579545 / period (rounded), frames = sample rate / samples per frame. Out
| of 1 to 100 a second the blocks would come faster than the machine can take
| their interrupts (or be too long to pace a film): the pictures play at 25 a
| second without sound, and the player says so.
check_rate:
	move.l	V_samples(a5),d2
	bne.s	.check_rate_sound
	lea	msg_silent(pc),a0
	bra	say_console_file
.check_rate_sound:
	move.l	V_period(a5),d1
	move.l	d1,d0
	lsr.l	#1,d0
	add.l	#NTSC_CLOCK,d0
	bsr	udiv32				| the sample rate
	cmp.l	d2,d0
	bcs.s	.check_rate_none
	move.l	d2,d1
	mulu	#HIGHEST_RATE,d1
	cmp.l	d1,d0
	bls.s	.check_rate_done
.check_rate_none:
	lea	msg_rate_period(pc),a0
	bsr	line_file
	bsr	append
	move.l	V_period(a5),d0
	bsr	append_dec
	lea	msg_rate_and(pc),a0
	bsr	append
	move.l	d2,d0
	bsr	append_dec
	lea	msg_rate_none(pc),a0
	bsr	append
	bsr	line_end
	clr.l	V_samples(a5)			| the records keep their sound bytes
.check_rate_done:
	rts

| Period, block length and volume. A PAL machine's colour clock is 1 % slower,
| so the period shrinks by 3546895 / 3579545 to keep the file's sample rate.
choose_sound:
	move.l	V_gfx(a5),a6
	move.w	gb_DisplayFlags(a6),d0
	and.l	#PAL_FLAG,d0
	move.l	d0,V_pal(a5)
	move.l	V_samples(a5),d1
	move.l	V_period(a5),d0
	move.l	#64,V_volume(a5)
	tst.l	d1
	bne.s	1f
	move.l	#SILENT_BYTES,d1
	move.l	#SILENT_PERIOD,d0
	clr.l	V_volume(a5)
1:	move.l	d1,d2
	lsr.l	#1,d2
	move.l	d2,V_len(a5)
	tst.l	V_pal(a5)
	beq.s	1f
	mulu	#PAL_FACTOR,d0
	add.l	#0x8000,d0
	clr.w	d0
	swap	d0
	cmp.l	#MIN_PERIOD,d0
	bcc.s	1f
	moveq	#MIN_PERIOD,d0
1:	move.l	d0,V_playper(a5)
	| a block's length in video lines, for the reader's deadline
	mulu	d1,d0
	move.l	#LINE_CLOCKS,d1
	bsr	udiv32
	move.l	d0,V_blocklines(a5)
	move.l	#NTSC_LINES,V_framelines(a5)
	tst.l	V_pal(a5)
	beq.s	1f
	move.l	#PAL_LINES,V_framelines(a5)
1:	rts

| The lines shown and the copper lists' size. With DOUBLE every line of the
| record is shown twice: a copper move before each display line sets the
| modulos, to -40 on the first line of a pair (the planes' pointers come
| back to the same row) and to 200 on the second (on to the next row), so
| each row is fetched twice and nothing is copied. ne when the doubled lines
| do not fit the screen (said).
choose_lines:
	move.l	V_height(a5),d0
	move.l	#COPPER_BYTES,d1
	tst.l	V_double(a5)
	beq.s	.choose_lines_done
	add.l	d0,d0
	move.l	#PAL_SHOWN,d2
	tst.l	V_pal(a5)
	bne.s	.choose_lines_screen
	move.l	#NTSC_SHOWN,d2
.choose_lines_screen:
	cmp.l	d2,d0
	bhi.s	.choose_lines_tall
	move.l	d0,d2				| a wait and two moves a line after the first,
	mulu	#LINE_MOVE_BYTES,d2		| and the wait for line 256
	add.l	d2,d1
	addq.l	#4,d1
.choose_lines_done:
	move.l	d0,V_lines(a5)
	move.l	d1,V_copbytes(a5)
	moveq	#0,d0
	rts
.choose_lines_tall:
	lsr.l	#1,d2
	lea	msg_double(pc),a0
	bsr	line_file
	bsr	append
	move.l	d2,d0
	bsr	append_dec
	lea	msg_double_not(pc),a0
	bsr	append
	move.l	V_height(a5),d0
	bsr	append_dec
	bsr	line_end
	moveq	#1,d0
	rts

| Chip RAM: as many record buffers as the largest free block holds once
| CHIP_RESERVE is left over (at least MIN_BUFFERS, at most MAX_BUFFERS), a
| copper list for each and one that shows nothing, and a silent block. The
| more buffers, the further the reader runs ahead of the sound, so that a disk
| slower than the film costs pictures, evenly spread, instead of sound. ne when
| there is not enough (said).
allocate:
	move.l	V_samples(a5),d2		| the silent block and the blank list
	cmp.l	#SILENT_BYTES,d2
	bcc.s	.allocate_silent
	move.l	#SILENT_BYTES,d2
.allocate_silent:
	add.l	V_copbytes(a5),d2
	move.l	V_recbytes(a5),d3		| and a buffer with its list
	add.l	V_copbytes(a5),d3
	move.l	4.w,a6
	move.l	#MEMF_CHIP_LARGEST,d1
	jsr	AvailMem(a6)
	sub.l	#CHIP_RESERVE,d0
	sub.l	d2,d0
	bcs.s	.allocate_fewest
	move.l	d3,d1
	bsr	udiv32
	cmp.l	#MAX_BUFFERS,d0
	bls.s	.allocate_some
	moveq	#MAX_BUFFERS,d0
.allocate_some:
	cmp.l	#MIN_BUFFERS,d0
	bcc.s	.allocate_count
.allocate_fewest:
	moveq	#MIN_BUFFERS,d0
.allocate_count:
	move.l	d0,V_buffers(a5)
	move.l	d3,d1
	bsr	mul32
	add.l	d2,d0
	move.l	d0,V_memsize(a5)
	move.l	#MEMF_CHIP_CLEAR,d1
	move.l	4.w,a6
	jsr	AllocMem(a6)
	move.l	d0,V_mem(a5)
	bne.s	1f
	move.l	V_memsize(a5),d0
	lea	msg_memory(pc),a0
	bsr	say_file_value
	moveq	#1,d0
	rts
1:	move.l	d0,a0
	lea	V_desc(a5),a1
	move.l	V_buffers(a5),d2
	subq.l	#1,d2
2:	move.l	a0,D_ADDR(a1)
	add.l	V_recbytes(a5),a0
	lea	D_SIZE(a1),a1
	dbf	d2,2b
	lea	V_desc(a5),a1
	move.l	V_buffers(a5),d2
	subq.l	#1,d2
2:	move.l	a0,D_COPPER(a1)
	add.l	V_copbytes(a5),a0
	lea	D_SIZE(a1),a1
	dbf	d2,2b
	move.l	a0,V_blankcop(a5)
	add.l	V_copbytes(a5),a0
	move.l	a0,V_silence(a5)
	moveq	#0,d0
	rts

| ---------------------------------------------------------------- display

| Display window centred for the height: 256 lines visible on PAL, 200 on NTSC.
build_copper_lists:
	bsr	find_aga
	move.l	#PAL_SHOWN,d0
	tst.l	V_pal(a5)
	bne.s	.build_lists_window
	move.l	#NTSC_SHOWN,d0
.build_lists_window:
	sub.l	V_lines(a5),d0
	asr.l	#1,d0
	add.l	#DISPLAY_TOP,d0
	move.l	d0,V_topline(a5)
	move.w	d0,d1
	lsl.w	#8,d1
	move.b	#DIW_LEFT,d1
	move.w	d1,V_diwstrt(a5)
	add.l	V_lines(a5),d0
	lsl.w	#8,d0
	move.b	#DIW_RIGHT,d0
	move.w	d0,V_diwstop(a5)
	lea	V_desc(a5),a2
	move.l	V_buffers(a5),d3
	subq.l	#1,d3
.build_lists_record:
	move.l	D_COPPER(a2),a0
	move.l	D_ADDR(a2),d0
	move.w	#BPLCON0_HAM6,d1
	move.l	V_double(a5),d6
	bsr	build_copper
	lea	D_SIZE(a2),a2
	dbf	d3,.build_lists_record
	move.l	V_blankcop(a5),a0
	move.l	V_desc+D_ADDR(a5),d0
	move.w	#BPLCON0_COLOR,d1
	moveq	#0,d6
	bra	build_copper

| V_aga set on an AGA machine: when graphics.library says so, or when Lisa
| answers in DENISEID (an older Denise has no such register, and what a read
| of it gives changes from read to read).
find_aga:
	move.l	V_gfx(a5),a0
	btst	#GFXB_AA_ALICE,gb_ChipRevBits0(a0)
	bne.s	.find_aga_yes
	moveq	#DENISEID_READS-1,d1
.find_aga_read:
	move.w	CUSTOM+DENISEID,d0
	cmp.b	#LISA_ID,d0
	bne.s	.find_aga_done
	dbf	d1,.find_aga_read
.find_aga_yes:
	st	V_aga(a5)
.find_aga_done:
	rts

| a0 = list, d0 = record address, d1 = BPLCON0, d6 = ne for doubled lines.
build_copper:
	move.w	#DIWSTRT,(a0)+
	move.w	V_diwstrt(a5),(a0)+
	move.w	#DIWSTOP,(a0)+
	move.w	V_diwstop(a5),(a0)+
	move.l	#DDFSTRT << 16 + DDF_LEFT,(a0)+
	move.l	#DDFSTOP << 16 + DDF_RIGHT,(a0)+
	move.w	#BPLCON0,(a0)+
	move.w	d1,(a0)+
	move.l	#BPLCON1 << 16,(a0)+
	move.l	#BPLCON2 << 16,(a0)+
	move.w	#PLANE_MODULO,d2		| modulos of 200: the other five planes of the row
	tst.l	d6
	beq.s	.build_copper_modulo
	move.w	#-PLANE_BYTES,d2		| the same row again
.build_copper_modulo:
	move.w	#BPL1MOD,(a0)+
	move.w	d2,(a0)+
	move.w	#BPL2MOD,(a0)+
	move.w	d2,(a0)+
	lea	aga_moves(pc),a1		| AGA's own registers in their OCS meaning
	tst.l	V_aga(a5)
	bne.s	.build_copper_aga
	lea	ocs_moves(pc),a1
.build_copper_aga:
	move.l	(a1)+,(a0)+
	move.l	(a1)+,(a0)+
	move.l	(a1)+,(a0)+
	lea	base_palette(pc),a1
	move.w	#COLOR00,d2
	moveq	#15,d1
1:	move.w	d2,(a0)+
	move.w	(a1)+,(a0)+
	addq.w	#2,d2
	dbf	d1,1b
	move.w	#BPL1PTH,d2
	moveq	#5,d1
1:	move.w	d2,(a0)+
	swap	d0
	move.w	d0,(a0)+
	addq.w	#2,d2
	move.w	d2,(a0)+
	swap	d0
	move.w	d0,(a0)+
	addq.w	#2,d2
	add.l	#PLANE_BYTES,d0
	dbf	d1,1b
	move.w	#SPR0CTL,d2			| sprites off: no pointer over the picture
	moveq	#7,d1
1:	move.w	d2,(a0)+
	clr.w	(a0)+
	addq.w	#8,d2
	dbf	d1,1b
	tst.l	d6
	beq.s	.build_copper_end
	move.l	V_topline(a5),d0		| lines 1 to 2H - 1 of the window
	move.l	V_lines(a5),d1
	subq.l	#2,d1
	move.w	#PLANE_MODULO,d2
.build_copper_line:
	addq.l	#1,d0
	cmp.w	#256,d0				| past line 255 the waits count on from 0
	bne.s	.build_copper_wait
	move.l	#COPPER_WAIT_255,(a0)+
.build_copper_wait:
	move.b	d0,(a0)+
	move.b	#LINE_START,(a0)+
	move.w	#COPPER_WAIT_MASK,(a0)+
	move.w	#BPL1MOD,(a0)+
	move.w	d2,(a0)+
	move.w	#BPL2MOD,(a0)+
	move.w	d2,(a0)+
	eor.w	#PLANE_MODULO ^ -PLANE_BYTES,d2	| the pairs' first line, then their second
	dbf	d1,.build_copper_line
.build_copper_end:
	move.l	#COPPER_END,(a0)+
	rts

| The input handler and the sound channels. ne when either cannot be had
| (said); close_devices gives back what was had.
open_devices:
	move.l	4.w,a6
	sub.l	a1,a1
	jsr	FindTask(a6)
	move.l	d0,V_task(a5)
	moveq	#-1,d0
	jsr	AllocSignal(a6)
	move.l	d0,V_portsig(a5)
	lea	msg_nosignal(pc),a0
	bmi	.open_devices_failed
	lea	V_port(a5),a0			| the rest of it is zero, as all variables start
	move.b	#NT_MSGPORT,LN_TYPE(a0)
	move.b	d0,MP_SIGBIT(a0)
	move.l	V_task(a5),MP_SIGTASK(a0)
	lea	MP_MSGLIST+LH_TAIL(a0),a1
	move.l	a1,MP_MSGLIST+LH_HEAD(a0)
	lea	MP_MSGLIST(a0),a1
	move.l	a1,MP_MSGLIST+LH_TAILPRED(a0)
	lea	V_inreq(a5),a1
	move.l	a0,MN_REPLYPORT(a1)
	lea	inputname(pc),a0
	moveq	#0,d0
	moveq	#0,d1
	jsr	OpenDevice(a6)
	tst.b	d0
	lea	msg_noinput(pc),a0
	bne.s	.open_devices_failed
	st	V_inopen(a5)
	lea	V_inint(a5),a1
	lea	input_handler(pc),a0
	move.l	a5,a2
	bsr	fill_interrupt
	move.b	#INPUT_PRIORITY,LN_PRI(a1)
	move.l	a1,d0
	lea	V_inreq(a5),a1
	move.w	#IND_ADDHANDLER,IO_COMMAND(a1)
	move.l	d0,IO_DATA(a1)
	jsr	DoIO(a6)
	st	V_handling(a5)
	lea	V_audreq(a5),a1			| channels 0 (left) and 1 (right)
	lea	V_port(a5),a0
	move.l	a0,MN_REPLYPORT(a1)
	move.b	#AUDIO_PRIORITY,LN_PRI(a1)
	lea	channel_map(pc),a0
	move.l	a0,IOA_DATA(a1)
	moveq	#1,d0
	move.l	d0,IOA_LENGTH(a1)
	lea	audioname(pc),a0
	moveq	#0,d0
	moveq	#0,d1
	jsr	OpenDevice(a6)
	tst.b	d0
	lea	msg_channels(pc),a0
	bne.s	.open_devices_failed
	st	V_audopen(a5)
	moveq	#0,d0
	rts
.open_devices_failed:
	bsr	say_plain
	moveq	#1,d0
	rts

close_devices:
	move.l	4.w,a6
	tst.l	V_audopen(a5)
	beq.s	.close_devices_handler
	lea	V_audreq(a5),a1			| frees the channels
	jsr	CloseDevice(a6)
.close_devices_handler:
	tst.l	V_handling(a5)
	beq.s	.close_devices_input
	lea	V_inreq(a5),a1
	move.w	#IND_REMHANDLER,IO_COMMAND(a1)
	lea	V_inint(a5),a0
	move.l	a0,IO_DATA(a1)
	jsr	DoIO(a6)
.close_devices_input:
	tst.l	V_inopen(a5)
	beq.s	.close_devices_signal
	lea	V_inreq(a5),a1
	jsr	CloseDevice(a6)
.close_devices_signal:
	move.l	V_portsig(a5),d0
	ble.s	.close_devices_done		| none, or never allocated
	jsr	FreeSignal(a6)
.close_devices_done:
	rts

| The input handler, ahead of Intuition: it takes every key and mouse event
| (their class made IECLASS_NULL), so that nothing reaches the Shell or
| Workbench while the film plays and no key is left over for the next
| program. Escape, Ctrl-C and the left mouse button ask to stop, the space
| bar pauses and goes on. a0 = the events, a1 = the variables; returns the
| events in d0.
input_handler:
	move.l	a0,d0
.input_event:
	move.l	a0,d1
	beq.s	.input_done
	move.b	ie_Class(a0),d1
	cmp.b	#IECLASS_RAWKEY,d1
	beq.s	.input_key
	cmp.b	#IECLASS_RAWMOUSE,d1
	bne.s	.input_next
	cmp.w	#IECODE_LBUTTON,ie_Code(a0)
	bne.s	.input_take
.input_stop:
	st	V_quit(a1)
.input_take:
	move.b	#IECLASS_NULL,ie_Class(a0)
.input_next:
	move.l	(a0),a0
	bra.s	.input_event
.input_key:
	move.w	ie_Code(a0),d1
	cmp.w	#KEY_ESCAPE,d1
	beq.s	.input_stop
	cmp.w	#KEY_C,d1
	bne.s	.input_space
	btst	#IEQUALIFIERB_CONTROL,ie_Qualifier+1(a0)
	bne.s	.input_stop
	bra.s	.input_take
.input_space:
	cmp.w	#KEY_SPACE,d1
	bne.s	.input_take
	btst	#IEQUALIFIERB_REPEAT-8,ie_Qualifier(a0)
	bne.s	.input_take			| a held key's repeats
	not.l	V_paused(a1)
	bra.s	.input_take
.input_done:
	rts

| Takes the display, sprites and channels 0 and 1 and their interrupt; the OS
| keeps running for the disk.
take_machine:
	move.l	V_gfx(a5),a6
	move.l	gb_ActiView(a6),V_oldview(a5)
	sub.l	a1,a1
	jsr	LoadView(a6)
	jsr	WaitTOF(a6)
	jsr	WaitTOF(a6)
	lea	CUSTOM,a4
	move.w	DMACONR(a4),V_dmasave(a5)
	move.w	#DMAF_SPRITE,DMACON(a4)
	move.l	V_blankcop(a5),COP1LC(a4)
	move.w	d0,COPJMP1(a4)
	move.w	#DMAF_SETCLR + DMAF_MASTER + DMAF_RASTER + DMAF_COPPER,DMACON(a4)
	move.l	V_buffers(a5),V_shownbuf(a5)	| none of them
	moveq	#-1,d0
	move.l	d0,V_stale(a5)
	move.w	INTENAR(a4),d0			| channel 0's interrupt as found, for give_back
	and.w	#INTF_AUD0,d0
	move.w	d0,V_intsave(a5)
	move.w	#INTF_AUD0,INTENA(a4)
	move.w	#DMAF_AUD0 + DMAF_AUD1,DMACON(a4)
	move.l	4.w,a6
	moveq	#-1,d0
	jsr	AllocSignal(a6)
	move.l	d0,V_signal(a5)
	moveq	#0,d1
	tst.l	d0
	bmi.s	1f				| none free: Wait(0) below only sleeps through nothing
	bset	d0,d1
1:	move.l	d1,V_sigmask(a5)
	lea	V_vbint(a5),a1
	lea	vb_server(pc),a0
	move.l	a5,a2
	bsr	fill_interrupt
	moveq	#INTB_VERTB,d0
	jsr	AddIntServer(a6)
	lea	V_audint(a5),a1
	lea	block_started(pc),a0
	move.l	a5,a2
	bsr	fill_interrupt
	moveq	#INTB_AUD0,d0
	jsr	SetIntVector(a6)
	move.l	d0,V_oldvec(a5)
	rts

| a1 = struct Interrupt, a0 = code, a2 = data.
fill_interrupt:
	move.b	#NT_INTERRUPT,LN_TYPE(a1)
	clr.b	LN_PRI(a1)
	lea	progname(pc),a3
	move.l	a3,LN_NAME(a1)
	move.l	a2,IS_DATA(a1)
	move.l	a0,IS_CODE(a1)
	rts

| Gives back what take_machine took, in the reverse order.
give_back:
	lea	CUSTOM,a4
	move.w	#INTF_AUD0,INTENA(a4)
	move.w	#DMAF_AUD0 + DMAF_AUD1,DMACON(a4)
	clr.w	AUD0VOL(a4)
	clr.w	AUD1VOL(a4)
	move.w	#INTF_AUD0,INTREQ(a4)
	move.l	4.w,a6
	moveq	#INTB_AUD0,d0
	move.l	V_oldvec(a5),a1
	jsr	SetIntVector(a6)
	moveq	#INTB_VERTB,d0
	lea	V_vbint(a5),a1
	jsr	RemIntServer(a6)
	move.l	V_signal(a5),d0
	bmi.s	.give_back_display
	jsr	FreeSignal(a6)
.give_back_display:
	move.l	V_gfx(a5),a6
	move.l	gb_copinit(a6),COP1LC(a4)
	move.l	V_oldview(a5),a1
	jsr	LoadView(a6)
	jsr	WaitTOF(a6)
	jsr	WaitTOF(a6)
	move.w	V_dmasave(a5),d0
	and.w	#DMAF_SPRITE,d0
	beq.s	.give_back_interrupt
	or.w	#DMAF_SETCLR,d0
	move.w	d0,DMACON(a4)
.give_back_interrupt:
	move.w	V_intsave(a5),d0
	beq.s	.give_back_done
	or.w	#INTF_SETCLR,d0
	move.w	d0,INTENA(a4)
.give_back_done:
	rts

| VERTB server: counts video frames and wakes the reader.
vb_server:
	addq.l	#1,V_vbcount(a1)
	bsr.s	wake_reader
	moveq	#0,d0
	rts

| a1 = variables.
wake_reader:
	move.l	V_sigmask(a1),d0
	beq.s	1f
	move.l	V_task(a1),a1
	move.l	4.w,a6
	jsr	Signal(a6)
1:	rts

| ---------------------------------------------------------------- playing

| Channel 0 has started the block queued in its registers. Shows that frame's
| picture (from the next vertical blank on) and queues the next frame's block,
| or silence when it is not read yet; the reader queues it itself when it
| comes before this block ends.
block_started:
	movem.l	d2-d3/a2/a5,-(sp)
	move.l	a1,a5
	lea	CUSTOM,a0
	move.w	#INTF_AUD0,INTREQ(a0)
	bsr	beam_time			| silence too: the next block comes after it
	move.l	d0,V_blocktick(a5)
	move.l	d1,V_blockline(a5)
	move.l	V_programmed(a5),d0
	beq.s	.block_started_silent
	clr.l	V_pausing(a5)
	move.l	d0,V_playing(a5)
	move.l	V_progbuf(a5),d1
	move.l	d1,V_playbuf(a5)
	addq.l	#1,V_blocks(a5)
	move.l	d1,d2
	lsl.l	#4,d2
	lea	V_desc(a5),a1
	add.l	d2,a1
	tst.l	D_PIC(a1)
	bne.s	.block_started_show
	addq.l	#1,V_late(a5)
	bra.s	.block_started_shown
.block_started_show:
	addq.l	#1,V_shown(a5)
	move.l	V_shownbuf(a5),V_stale(a5)
	move.l	V_vbcount(a5),V_staletick(a5)
	move.l	d1,V_shownbuf(a5)
	move.l	d0,V_shownframe(a5)
	move.l	D_COPPER(a1),COP1LC(a0)
.block_started_shown:
	cmp.l	V_hold(a5),d0
	bne.s	.block_started_paused
	st	V_held(a5)
	bra.s	.block_started_silence
.block_started_silent:
	tst.l	V_ending(a5)
	beq.s	.block_started_gap
	st	V_finished(a5)
	bra.s	.block_started_silence
.block_started_gap:
	tst.l	V_held(a5)
	bne.s	.block_started_silence
	tst.l	V_paused(a5)
	bne.s	.block_started_pause
	tst.l	V_pausing(a5)			| a pause's silence is no gap
	bne.s	.block_started_next
	addq.l	#1,V_gaps(a5)			| the sound waits for the disk
	bra.s	.block_started_next
.block_started_paused:
	tst.l	V_paused(a5)
	beq.s	.block_started_next
.block_started_pause:
	st	V_pausing(a5)
	bra.s	.block_started_silence
.block_started_next:
	bsr.s	queue_next
	bne.s	.block_started_out
.block_started_silence:
	clr.l	V_programmed(a5)
	move.l	V_silence(a5),a1
	bsr	queue_silent
.block_started_out:
	move.l	a5,a1
	bsr	wake_reader
	movem.l	(sp)+,d2-d3/a2/a5
	rts

| Queues the block of the frame after the playing one when it has been read
| (ne), or marks the end of the film (eq). a0 = custom.
queue_next:
	move.l	V_playing(a5),d0
	addq.l	#1,d0
	move.l	V_playbuf(a5),d1
	addq.l	#1,d1
	cmp.l	V_buffers(a5),d1
	bne.s	1f
	moveq	#0,d1
1:	tst.l	V_loop(a5)
	bne.s	1f
	cmp.l	V_frames(a5),d0
	bls.s	1f
	st	V_ending(a5)
	bra.s	2f
1:	move.l	d1,d2
	lsl.l	#4,d2
	lea	V_desc(a5),a1
	add.l	d2,a1
	cmp.l	D_FRAME(a1),d0
	bne.s	2f
	move.l	d0,V_programmed(a5)
	move.l	d1,V_progbuf(a5)
	move.l	D_ADDR(a1),a1
	add.l	V_picbytes(a5),a1
	bsr.s	queue_block
	moveq	#1,d0
	rts
2:	moveq	#0,d0
	rts

| After a read: when silence is queued because this frame's sound was not
| read in time, and channel 0 has not taken it yet, queues the frame instead.
fill_silence:
	tst.l	V_started(a5)
	beq.s	2f
	movem.l	d2/a6,-(sp)
	move.l	4.w,a6
	jsr	Disable(a6)
	lea	CUSTOM,a0
	tst.l	V_programmed(a5)
	bne.s	1f
	tst.l	V_held(a5)
	bne.s	1f
	tst.l	V_ending(a5)
	bne.s	1f
	tst.l	V_paused(a5)
	bne.s	1f
	btst	#INTB_AUD0,INTREQR+1(a0)		| the silence has started
	bne.s	1f
	bsr	queue_next
1:	jsr	Enable(a6)
	movem.l	(sp)+,d2/a6
2:	rts

| a0 = custom, a1 = the left block (the right one follows when stereo).
queue_block:
	tst.l	V_samples(a5)
	bne.s	1f
	move.l	V_silence(a5),a1
queue_silent:
	move.l	a1,AUD1LC(a0)
	bra.s	2f
1:	move.l	a1,d2
	add.l	V_right(a5),d2
	move.l	d2,AUD1LC(a0)
2:	move.l	a1,AUD0LC(a0)
	rts

| Reads the first frames, as many as there are buffers (with HOLD n, frame n
| alone: records have one size, so its place in the file is known), starts
| the sound, then reads on
| while it plays until the film ends, the hold frame has been shown, or the
| user quits.
play:
	moveq	#1,d0
	move.l	V_hold(a5),d1
	beq.s	.play_first
	move.l	d1,d0
.play_first:
	move.l	d0,V_readf(a5)
	move.l	d0,V_programmed(a5)
	bsr	seek_frame
	bne	.play_failed
	move.l	V_readf(a5),d0			| every buffer filled before the sound starts:
	add.l	V_buffers(a5),d0		| the reader begins as far ahead as it can be
	move.l	d0,-(sp)
.play_fill:
	bsr	read_record
	bne	.play_fill_failed
	bsr	may_read
	beq.s	.play_filled
	move.l	V_readf(a5),d0
	cmp.l	(sp),d0
	bcs.s	.play_fill
.play_filled:
	addq.l	#4,sp
.play_start:
	lea	CUSTOM,a0
	clr.l	V_progbuf(a5)
	move.l	V_desc+D_ADDR(a5),a1
	add.l	V_picbytes(a5),a1
	bsr	queue_block
	move.w	V_len+2(a5),AUD0LEN(a0)
	move.w	V_len+2(a5),AUD1LEN(a0)
	move.w	V_playper+2(a5),AUD0PER(a0)
	move.w	V_playper+2(a5),AUD1PER(a0)
	move.w	V_volume+2(a5),AUD0VOL(a0)
	move.w	V_volume+2(a5),AUD1VOL(a0)
	st	V_started(a5)
	move.w	#INTF_AUD0,INTREQ(a0)
	move.w	#INTF_SETCLR + INTF_AUD0,INTENA(a0)
	move.w	#DMAF_SETCLR + DMAF_MASTER + DMAF_AUD0 + DMAF_AUD1,DMACON(a0)
.play_loop:
	tst.l	V_finished(a5)
	bne.s	.play_done
	bsr	user_quits
	bne.s	.play_done
	bsr	say_pause
	tst.l	V_held(a5)
	beq.s	.play_reading
	tst.l	V_holdsaid(a5)
	bne.s	.play_wait
	st	V_holdsaid(a5)
	move.l	V_gfx(a5),a6			| said once the frame is on the screen
	jsr	WaitTOF(a6)
	jsr	WaitTOF(a6)
	lea	msg_holding(pc),a0
	move.l	V_playing(a5),d0
	bsr	say_value
	bra.s	.play_wait
.play_reading:
	bsr	may_read
	beq.s	.play_wait
	move.l	V_playing(a5),d1		| a buffer for the playing frame, the rest ahead
	add.l	V_buffers(a5),d1
	subq.l	#1,d1
	cmp.l	V_readf(a5),d1
	bcs.s	.play_wait
	bsr	read_record
	bne.s	.play_failed
	bra.s	.play_loop
.play_wait:
	bsr	deferred_picture		| while the next record may not be read yet
	bne.s	.play_failed
	move.l	V_sigmask(a5),d0		| a block start or the next video frame
	bne.s	.play_sleep
	move.l	V_gfx(a5),a6
	jsr	WaitTOF(a6)
	bra	.play_loop
.play_sleep:
	move.l	4.w,a6
	jsr	Wait(a6)
	bra	.play_loop
.play_done:
	moveq	#0,d0
	rts
.play_fill_failed:
	addq.l	#4,sp
.play_failed:
	moveq	#1,d0
	rts

| With TEST, says when the user has paused or gone on since last asked.
say_pause:
	tst.l	V_test(a5)
	beq.s	.say_pause_done
	move.l	V_paused(a5),d0
	cmp.l	V_pausesaid(a5),d0
	beq.s	.say_pause_done
	move.l	d0,V_pausesaid(a5)
	lea	msg_going_on(pc),a0
	beq	say_plain
	lea	msg_paused(pc),a0
	move.l	V_playing(a5),d0
	bra	say_value
.say_pause_done:
	rts

| ne when frame V_readf belongs to the film: not past its end (unless it
| loops) nor past the held frame.
may_read:
	move.l	V_readf(a5),d0
	move.l	V_hold(a5),d1
	beq.s	.may_read_end
	cmp.l	d1,d0
	bhi.s	.may_read_no
.may_read_end:
	tst.l	V_loop(a5)
	bne.s	.may_read_yes
	cmp.l	V_frames(a5),d0
	bhi.s	.may_read_no
.may_read_yes:
	moveq	#1,d0
	rts
.may_read_no:
	moveq	#0,d0
	rts

| Puts the file at the record of frame d0 (frames go on counting when the
| film loops); ne when the file fails (said).
seek_frame:
	movem.l	d2-d3,-(sp)
	subq.l	#1,d0
	move.l	V_frames(a5),d1
	bsr	udiv32
	move.l	d1,d0
	addq.l	#1,d1
	move.l	d1,V_filerec(a5)
	move.l	V_recbytes(a5),d1
	bsr	mul32
	move.l	d0,d2
	add.l	#HEADER_BYTES,d2
	move.l	V_dos(a5),a6
	move.l	V_file(a5),d1
	moveq	#OFFSET_BEGINNING,d3
	jsr	Seek(a6)
	movem.l	(sp)+,d2-d3
	tst.l	d0
	bmi.s	.seek_frame_failed
	moveq	#0,d0
	rts
.seek_frame_failed:
	lea	msg_readfail(pc),a0
	move.l	V_filerec(a5),d0
	bsr	say_file_value
	moveq	#1,d0
	rts

| Reads the picture of the record at file position d2 into the buffer of
| descriptor a3; d4 = where the file stood. ne when the file fails.
read_picture_at:
	move.l	V_dos(a5),a6
	move.l	V_file(a5),d1
	moveq	#OFFSET_BEGINNING,d3
	jsr	Seek(a6)
	move.l	d0,d4
	bmi.s	1f
	move.l	V_file(a5),d1
	move.l	D_ADDR(a3),d2
	move.l	V_picbytes(a5),d3
	jsr	Read(a6)
	cmp.l	V_picbytes(a5),d0
	bne.s	1f
	moveq	#0,d0
	rts
1:	moveq	#1,d0
	rts

| ne when the user has asked to stop: Escape, the left mouse button or Ctrl-C
| through the input handler, or a break signal sent to the task.
user_quits:
	move.l	4.w,a6
	moveq	#0,d0
	move.l	#SIGBREAKF_CTRL_C,d1
	jsr	SetSignal(a6)
	and.l	#SIGBREAKF_CTRL_C,d0
	or.l	V_quit(a5),d0
	rts

| Reads frame V_readf into buffer V_readbuf; ne when the file fails (said).
| The record is read whole in one call, the fastest for any disk. When that
| would not end in time for the frame's sound, and reading the sound alone is
| faster, or the buffer's picture is still on the screen, the picture is
| passed over and only the sound is read.
read_record:
	movem.l	d2-d7/a2-a3,-(sp)
	move.l	V_readbuf(a5),d0
	lsl.l	#4,d0
	lea	V_desc(a5),a3
	add.l	d0,a3
	clr.l	D_FRAME(a3)
	clr.l	D_PIC(a3)
	move.l	V_dos(a5),a6
	move.l	V_filerec(a5),d0
	cmp.l	V_frames(a5),d0
	bls.s	1f
	move.l	V_file(a5),d1
	moveq	#HEADER_BYTES,d2
	moveq	#OFFSET_BEGINNING,d3
	jsr	Seek(a6)
	tst.l	d0
	bmi	.read_record_failed
	move.l	#1,V_filerec(a5)
1:	move.l	V_readbuf(a5),d0
	cmp.l	V_stale(a5),d0			| still on screen until the next vertical blank
	bne.s	2f
	move.l	V_staletick(a5),d1
1:	cmp.l	V_vbcount(a5),d1
	beq.s	1b
2:	bsr	beam_time
	move.l	d0,d4
	move.l	d1,d5
	moveq	#0,d6
	move.l	V_readbuf(a5),d0
	cmp.l	V_shownbuf(a5),d0		| the shown picture is never written over:
	bne.s	1f				| it is read when it has left the screen
	moveq	#1,d6
	bra.s	.read_record_skip
1:
	bsr	give_up_picture
	bne.s	.read_record_skip
	move.l	V_file(a5),d1
	move.l	D_ADDR(a3),d2
	move.l	V_recbytes(a5),d3
	jsr	Read(a6)
	cmp.l	V_recbytes(a5),d0
	bne	.read_record_failed
	bsr	slow_disk
	lea	V_readlines(a5),a2
	st	D_PIC(a3)
	bra.s	.read_record_done
.read_record_skip:
	move.l	V_file(a5),d1
	move.l	V_picbytes(a5),d2
	moveq	#OFFSET_CURRENT,d3
	jsr	Seek(a6)
	tst.l	d0
	bmi.s	.read_record_failed
	lea	V_skiplines(a5),a2
	move.l	V_sndbytes(a5),d3
	beq.s	.read_record_done
	move.l	V_file(a5),d1
	move.l	D_ADDR(a3),d2
	add.l	V_picbytes(a5),d2
	move.l	d3,d7
	jsr	Read(a6)
	cmp.l	d7,d0
	bne.s	.read_record_failed
.read_record_done:
	move.l	d4,d0
	move.l	d5,d1
	bsr	lines_since
	bsr	remember_time
	tst.l	d6
	beq.s	1f
	move.l	V_readf(a5),V_pending(a5)
	move.l	V_readbuf(a5),V_pendbuf(a5)
	move.l	V_filerec(a5),d0
	subq.l	#1,d0
	move.l	V_recbytes(a5),d1
	bsr	mul32
	add.l	#HEADER_BYTES,d0
	move.l	d0,V_pendpos(a5)
1:	move.l	V_readf(a5),D_FRAME(a3)
	bsr	fill_silence
	addq.l	#1,V_readf(a5)
	addq.l	#1,V_filerec(a5)
	move.l	V_readbuf(a5),d0
	addq.l	#1,d0
	cmp.l	V_buffers(a5),d0
	bne.s	1f
	moveq	#0,d0
1:	move.l	d0,V_readbuf(a5)
	moveq	#0,d0
	bra.s	.read_record_out
.read_record_failed:
	lea	msg_readfail(pc),a0
	move.l	V_filerec(a5),d0
	bsr	say_file_value
	moveq	#1,d0
.read_record_out:
	movem.l	(sp)+,d2-d7/a2-a3
	rts

| The picture of frame V_pending, whose buffer was on the screen when its
| sound was read: read when the buffer has left the screen and the reader
| waits anyway, if its block has not started yet. A picture dropped once thus
| need not make every second one drop. ne when the file fails (said).
deferred_picture:
	move.l	V_pending(a5),d0
	beq.s	.deferred_none
	cmp.l	V_playing(a5),d0
	bls.s	.deferred_over			| too late: it stays counted late
	move.l	V_pendbuf(a5),d1
	cmp.l	V_shownbuf(a5),d1
	beq.s	.deferred_none
	cmp.l	V_stale(a5),d1
	bne.s	1f
	move.l	V_staletick(a5),d0
	cmp.l	V_vbcount(a5),d0
	beq.s	.deferred_none			| on the screen until the next vertical blank
1:	movem.l	d2-d4/a3,-(sp)
	lsl.l	#4,d1
	lea	V_desc(a5),a3
	add.l	d1,a3
	move.l	V_pendpos(a5),d2
	bsr	read_picture_at
	bne.s	1f
	move.l	V_file(a5),d1			| back to where the reader stands
	move.l	d4,d2
	moveq	#OFFSET_BEGINNING,d3
	jsr	Seek(a6)
	tst.l	d0
	bmi.s	1f
	st	D_PIC(a3)
	movem.l	(sp)+,d2-d4/a3
.deferred_over:
	clr.l	V_pending(a5)
.deferred_none:
	moveq	#0,d0
	rts
1:	lea	msg_readfail(pc),a0
	move.l	V_pending(a5),d0
	bsr	say_file_value
	movem.l	(sp)+,d2-d4/a3
	moveq	#1,d0
	rts

| SLOW n: waits until n video frames have passed since the read began (d4),
| as a disk too slow for the film would.
slow_disk:
	move.l	V_slow(a5),d7
	beq.s	2f
	add.l	d4,d7
	move.l	V_gfx(a5),a6
1:	cmp.l	V_vbcount(a5),d7
	bls.s	2f
	jsr	WaitTOF(a6)
	bra.s	1b
2:	move.l	V_dos(a5),a6
	rts

| The two read times, of a whole record and of a sound alone: the way just
| taken (a2) keeps the d0 lines measured when that is more, else comes half way
| down to it; the other is forgotten by a 64th a record, so that it is tried
| again now and then.
remember_time:
	lea	V_readlines(a5),a0
	cmp.l	a0,a2
	bne.s	1f
	lea	V_skiplines(a5),a0
1:	move.l	(a0),d1
	lsr.l	#6,d1
	sub.l	d1,(a0)
	move.l	(a2),d1
	cmp.l	d1,d0
	bcc.s	2f
	add.l	d1,d0
	lsr.l	#1,d0
2:	move.l	d0,(a2)
	rts

| eq when frame V_readf is to be read whole: before the sound starts, when a
| whole read's time and a quarter more end before the frame's block starts
| with a lead to spare (half the buffers beyond the fewest: what a host or a
| disk slower now and then takes from it costs no sound, and whole reads come
| between sound reads rather than in runs), or
| when reading its sound alone is no faster anyway (until tried, that is taken
| as half as long).
give_up_picture:
	tst.l	V_started(a5)
	beq.s	.give_up_no
	move.l	V_readf(a5),d2
	sub.l	V_playing(a5),d2		| blocks until its own starts
	ble.s	.give_up_faster
	move.l	V_blocklines(a5),d0
	mulu	d2,d0
	move.l	d0,d2
	move.l	V_blocktick(a5),d0
	move.l	V_blockline(a5),d1
	bsr	lines_since
	sub.l	d0,d2				| lines left
	move.l	V_readlines(a5),d0
	move.l	d0,d1
	lsr.l	#2,d1
	add.l	d1,d0
	move.l	V_buffers(a5),d1		| and a lead kept: half the buffers past the fewest
	subq.l	#MIN_BUFFERS,d1
	lsr.l	#1,d1
	mulu	V_blocklines+2(a5),d1
	add.l	d1,d0
	cmp.l	d2,d0
	blt.s	.give_up_no
.give_up_faster:
	move.l	V_skiplines(a5),d0
	bne.s	1f
	move.l	V_readlines(a5),d0
	lsr.l	#1,d0
1:	cmp.l	V_readlines(a5),d0
	bcs.s	.give_up_yes
.give_up_no:
	moveq	#0,d0
	rts
.give_up_yes:
	moveq	#1,d0
	rts

| The time now: d0 = video frames counted, d1 = the beam's line.
beam_time:
1:	move.l	V_vbcount(a5),d0
	move.l	CUSTOM+VPOSR,d1
	lsr.l	#8,d1
	and.l	#0x1FF,d1
	cmp.l	V_vbcount(a5),d0
	bne.s	1b
	rts

| Video lines from the time d0 (frames), d1 (line) until now, in d0.
lines_since:
	movem.l	d2-d3,-(sp)
	move.l	d0,d2
	move.l	d1,d3
	bsr.s	beam_time
	sub.l	d2,d0
	mulu	V_framelines+2(a5),d0
	add.l	d1,d0
	sub.l	d3,d0
	bpl.s	1f
	moveq	#0,d0
1:	movem.l	(sp)+,d2-d3
	rts

| ---------------------------------------------------------------- lines

| "TarvPlay: shown N frames, N late, N sound blocks, N gaps, period N PAL|NTSC"
say_result:
	bsr	line_start
	lea	msg_shown(pc),a0
	bsr	append
	lea	result_fields(pc),a3
	moveq	#4,d4
1:	move.w	(a3)+,d0
	move.l	0(a5,d0.w),d0
	bsr	append_dec
	lea	result_fields(pc),a0
	add.w	(a3)+,a0
	tst.l	V_pal(a5)			| the last text names the machine
	bne.s	2f
	tst.w	d4
	bne.s	2f
	lea	msg_ntsc(pc),a0
2:	bsr	append
	dbf	d4,1b
	bra	line_end

| Each number of the result line and the text behind it.
result_fields:
	.word	V_shown, msg_frames - result_fields
	.word	V_late, msg_late - result_fields
	.word	V_blocks, msg_blocks - result_fields
	.word	V_gaps, msg_gaps - result_fields
	.word	V_playper, msg_palname - result_fields

| "TarvPlay: text" (a0) and "TarvPlay: FILE: text".
say_plain:
	bsr	line_start
	bra.s	1f
say_file:
	bsr	line_file
1:	bsr	append
	bra	line_end

| "TarvPlay: text N" (a0, d0) and "TarvPlay: FILE: text N".
say_value:
	bsr	line_start
	bra.s	1f
say_file_value:
	bsr	line_file
1:	bsr	append
	bsr	append_signed
	bra	line_end

| "TarvPlay: FILE: text" on the console only.
say_console_file:
	bsr	line_file
	bsr	append
	move.l	V_test(a5),-(sp)
	clr.l	V_test(a5)
	bsr	line_end
	move.l	(sp)+,V_test(a5)
	rts

line_file:
	move.l	a0,-(sp)
	bsr	line_start
	move.l	V_argv(a5),a0
	bsr	append
	lea	msg_colon(pc),a0
	bsr	append
	move.l	(sp)+,a0
	rts

| a2 = cursor in the line.
line_start:
	move.l	a0,-(sp)
	lea	V_line(a5),a2
	lea	progname(pc),a0
	bsr	append
	lea	msg_colon(pc),a0
	bsr	append
	move.l	(sp)+,a0
	rts

| Appends the string at a0, up to its 0 byte, leaving room for the line end.
append:
	lea	V_line+LINE_BYTES-10(a5),a1
1:	cmp.l	a1,a2
	bcc.s	2f
	move.b	(a0)+,(a2)+
	bne.s	1b
	subq.l	#1,a2
2:	rts

append_signed:
	tst.l	d0
	bpl.s	append_dec
	move.b	#'-',(a2)+
	neg.l	d0
| Appends d0 as an unsigned decimal number.
append_dec:
	movem.l	d0-d1/a0,-(sp)
	lea	V_digits+12(a5),a0
1:	moveq	#0,d1
	swap	d0
	move.w	d0,d1
	divu	#10,d1
	move.w	d1,d0
	swap	d0
	move.w	d0,d1
	divu	#10,d1
	move.w	d1,d0
	swap	d1
	add.b	#'0',d1
	move.b	d1,-(a0)
	tst.l	d0
	bne.s	1b
	lea	V_digits+12(a5),a1
2:	move.b	(a0)+,(a2)+
	cmp.l	a1,a0
	bcs.s	2b
	movem.l	(sp)+,d0-d1/a0
	rts

| Ends the line and writes it to the console, and with TEST to the serial port.
line_end:
	movem.l	d0-d3/a0-a1/a6,-(sp)
	move.b	#10,(a2)+
	lea	V_line(a5),a0
	move.l	a2,d3
	sub.l	a0,d3
	tst.l	V_test(a5)
	beq.s	2f
	lea	CUSTOM,a1
	move.w	#SERIAL_115200,SERPER(a1)
	move.l	d3,d0
1:	btst	#SERDATRB_TBE,SERDATR(a1)	| transmit buffer empty
	beq.s	1b
	moveq	#0,d1
	move.b	(a0)+,d1
	or.w	#SERDAT_STOP,d1
	move.w	d1,SERDAT(a1)
	subq.l	#1,d0
	bne.s	1b
2:	move.l	V_out(a5),d1
	beq.s	1f
	lea	V_line(a5),a0
	move.l	a0,d2
	move.l	V_dos(a5),a6
	jsr	Write(a6)
1:	movem.l	(sp)+,d0-d3/a0-a1/a6
	rts

| Waits until the last character has left the serial port.
serial_drain:
	lea	CUSTOM,a1
1:	btst	#SERDATRB_TSRE,SERDATR(a1)	| transmit shift register empty
	beq.s	1b
	rts

| d0 / d1, unsigned 32 bits: quotient in d0, remainder in d1.
udiv32:
	movem.l	d2-d3,-(sp)
	moveq	#0,d2
	moveq	#31,d3
1:	add.l	d0,d0
	addx.l	d2,d2
	cmp.l	d1,d2
	bcs.s	2f
	sub.l	d1,d2
	addq.l	#1,d0
2:	dbf	d3,1b
	move.l	d2,d1
	movem.l	(sp)+,d2-d3
	rts

| d0 * d1, the low 32 bits, in d0.
mul32:
	movem.l	d2-d3,-(sp)
	move.l	d0,d2
	swap	d2
	mulu	d1,d2
	move.l	d1,d3
	swap	d3
	mulu	d0,d3
	add.w	d3,d2
	swap	d2
	clr.w	d2
	mulu	d1,d0
	add.l	d2,d0
	movem.l	(sp)+,d2-d3
	rts

| ---------------------------------------------------------------- data

| The copper moves for AGA's registers, and as many that do nothing elsewhere.
aga_moves:
	.word	FMODE, FMODE_OCS, BPLCON3, BPLCON3_OCS, BPLCON4, BPLCON4_OCS
ocs_moves:
	.word	NOOP, 0, NOOP, 0, NOOP, 0

| The 16 base colours of every Tarvex file.
base_palette:
	.word	0x000, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA
	.word	0x555, 0x55F, 0x5F5, 0x5FF, 0xF55, 0xF5F, 0xFF5, 0xFFF

version:	.asciz	"$VER: TarvPlay 1.3 (21.12.2026)"
dosname:	.asciz	"dos.library"
inputname:	.asciz	"input.device"
audioname:	.asciz	"audio.device"
channel_map:	.byte	3			| channels 0 and 1
gfxname:	.asciz	"graphics.library"
progname:	.asciz	"TarvPlay"
word_loop:	.asciz	"LOOP"
word_hold:	.asciz	"HOLD"
word_test:	.asciz	"TEST"
word_exit:	.asciz	"EXIT"
word_double:	.asciz	"DOUBLE"
word_slow:	.asciz	"SLOW"
msg_colon:	.asciz	": "
msg_usage:	.asciz	"usage: TarvPlay FILE [LOOP] [HOLD n] [DOUBLE] [TEST] [EXIT] [SLOW n]"
msg_open:	.asciz	"cannot be opened"
msg_magic:	.asciz	"not a Tarvex file"
msg_unreadable:	.asciz	"cannot be read"
msg_width:	.asciz	"the width is not 320 but "
msg_height:	.asciz	"the height is not 1 to 216 but "
msg_samples:	.asciz	"the samples per frame are not even from 0 to 32766 but "
msg_period:	.asciz	"the period is below 124: "
msg_noframe:	.asciz	"holds no whole frame"
msg_cut:	.asciz	"ends inside frame "
msg_cut_plays:	.asciz	": plays the "
msg_cut_frames:	.asciz	" whole frames"
msg_hold:	.asciz	"has no frame "
msg_nosignal:	.asciz	"no signal is free"
msg_noinput:	.asciz	"input.device cannot be opened"
msg_channels:	.asciz	"the sound channels 0 and 1 are held by another program"
msg_double:	.asciz	"DOUBLE shows at most "
msg_double_not:	.asciz	" lines of a film on this screen, not "
msg_memory:	.asciz	"not enough chip memory, bytes needed: "
msg_readfail:	.asciz	"read failed in frame "
msg_rate_period: .asciz	"period "
msg_rate_and:	.asciz	" and "
msg_rate_none:	.asciz	" samples per frame give no frame rate from 1 to 100 per second: playing at 25 frames per second without sound"
msg_silent:	.asciz	"no sound: 25 frames a second"
msg_playing:	.asciz	"playing, frames "
msg_buffers:	.asciz	", record buffers "
msg_paused:	.asciz	"paused at frame "
msg_going_on:	.asciz	"going on"
msg_holding:	.asciz	"holding frame "
msg_shown:	.asciz	"shown "
msg_frames:	.asciz	" frames, "
msg_late:	.asciz	" late, "
msg_blocks:	.asciz	" sound blocks, "
msg_gaps:	.asciz	" gaps, period "
msg_palname:	.asciz	" PAL"
msg_ntsc:	.asciz	" NTSC"

	.balign	4
vars:
	.space	V_END
	.balign	4
code_end:
	.long	HUNK_END
