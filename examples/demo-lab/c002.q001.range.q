seed=RAND()
<!--END-->
<div class="question">1. Какое излучение преобладает в светоизлучающем диоде?</div>
<div class="answers">
<label><input type="radio" name="q1" value="a"> вынужденное</label><br>
<label><input type="radio" name="q1" value="b"> спонтанное</label><br>
<label><input type="radio" name="q1" value="c"> тепловое</label>
</div>
<!--END-->
q1=b
